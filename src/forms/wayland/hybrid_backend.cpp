/*
 * Splits Backend calls between the X11 and Wayland backends. createWindow picks the side from the
 * form's shape and records lock screens in lockScreens_. Later per-form calls go through side(),
 * which sends any form not in that set to x11. Program-wide calls go to both backends or to a
 * fixed one.
 */
#include "forms/wayland/hybrid_backend.h"

#include "lock/lock_screen.h"

namespace forms::wayland {

HybridBackend::HybridBackend(forms::x11::X11Backend& x11, WaylandBackend& wayland)
    : x11_(x11), wayland_(wayland), desktop_(x11.desktop(), wayland.desktop()) {}

Backend& HybridBackend::side(const Form& form) {
    // A form whose window was never made here also falls to x11.
    if (lockScreens_.count(&form) != 0) return wayland_;
    return x11_;
}

std::uintptr_t HybridBackend::createWindow(Form& form) {
    if (lock::isLockScreenShape(form)) {
        lockScreens_.insert(&form);
        return wayland_.createWindow(form);
    }
    // A form made again with an ordinary shape moves back to the X side.
    lockScreens_.erase(&form);
    return x11_.createWindow(form);
}

void HybridBackend::destroyWindow(Form& form) {
    // The side is looked up before the erase; otherwise a lock screen's destroy would go to x11.
    side(form).destroyWindow(form);
    lockScreens_.erase(&form);
}

void HybridBackend::programEnded() {
    x11_.programEnded();
    wayland_.programEnded();
}

void HybridBackend::endingByFault() {
    x11_.endingByFault();
    wayland_.endingByFault();
}

bool HybridBackend::leavingLock() {
    // The lock is the session lock's; the X side only leaves what its guard would bring back.
    const bool x11Left = x11_.leavingLock();
    return wayland_.leavingLock() || x11Left;
}

}  // namespace forms::wayland
