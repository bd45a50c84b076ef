/*
 * Implements the user32 calls on Wayland: only the pointer's display counter and the screen-saver
 * flag keep state, while the window calls find nothing and report failure.
 */
#include "forms/wayland/wayland_desktop.h"

namespace forms::wayland {

int WaylandDesktop::ShowCursor(user32::Bool show) {
    // The listener hears only when the counter crosses zero (0 to -1 or -1 to 0), not on every
    // step.
    const bool wasHidden = counter_ < 0;
    counter_ += show ? 1 : -1;
    if (wasHidden != (counter_ < 0) && cursorHiddenChanged) cursorHiddenChanged(counter_ < 0);
    return user32::CounterAsInt(counter_);
}

user32::Bool WaylandDesktop::SetCursorPos(int, int) { return 0; }

user32::Hwnd WaylandDesktop::FindWindowA(const char*, const char*) { return 0; }

user32::Bool WaylandDesktop::SetWindowPos(user32::Hwnd, user32::Hwnd, int, int, int, int, user32::Uint) { return 0; }

user32::Bool WaylandDesktop::SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                                   user32::Uint) {
    if (action != user32::kSpiSetScreenSaverRunning) return 0;
    // The caller gets the previous flag, read before the new one is stored.
    if (pvParam) *static_cast<user32::Bool*>(pvParam) = saver_ ? 1 : 0;
    saver_ = param != 0;
    return 1;
}

}  // namespace forms::wayland
