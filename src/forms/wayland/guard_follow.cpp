/*
 * Ties the backend's lockChanged callback to the session guard link. On a lock, the program's
 * snapshot becomes a LockText from its last mode, password and marquee, and the text's record is
 * passed to the link. On unlock, or with no usable snapshot, the link gets nullptr. programEnded
 * unhooks the callback first, so later lock changes never reach the link.
 */
#include "forms/wayland/guard_follow.h"

#include "lock/lock_text.h"
#include "lock/wipe_text.h"

namespace forms::wayland {

GuardFollow::GuardFollow(int guardFd, karvelo::Program& program, WaylandBackend& backend)
    : program_(program), backend_(backend), link_(guardFd) {
    backend_.lockChanged = [this](bool locked) { lockChanged(locked); };
}

void GuardFollow::lockChanged(bool locked) {
    auto fields = locked ? program_.lockSnapshot() : std::nullopt;
    // A snapshot with no mode is handled as if no lock were up.
    if (!fields || fields->mode.empty()) {
        link_.follow(nullptr);
        return;
    }
    lock::LockText text{fields->mode.back(), std::move(fields->password), std::move(fields->marquee)};
    const lock::LockRecord record = text.record();
    link_.follow(&record);
    // No copy of the password is left behind in freed memory.
    lock::wipeText(text.password);
    lock::wipeText(fields->password);
}

void GuardFollow::programEnded() {
    backend_.lockChanged = nullptr;
    // The link is told of an ordinary end only when the backend did not leave the session locked.
    if (!backend_.leftLocked()) link_.endingOrdinarily();
}

}  // namespace forms::wayland
