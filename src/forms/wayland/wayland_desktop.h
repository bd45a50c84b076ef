#pragma once
// The user32 layer on a Wayland session that locks with the compositor's session lock. The
// lock itself does what the primitives do on the other platforms: while it holds, the
// compositor shows nothing of the session (panels included) and sends every key to the lock
// screen, whatever the desktop's own bindings. So the taskbar calls find no taskbar and the
// screen-saver flag is only kept; the pointer's display counter is kept as on x11, and the
// pointer is hidden over the lock's surfaces while it is below 0. No Wayland client can move
// the pointer: SetCursorPos is kept, and reports that it did nothing.
#include <cstdint>
#include <functional>

#include "lockdown/user32.h"

namespace forms::wayland {

class WaylandDesktop final : public user32::User32 {
public:
    // Told when the counter crosses from 0 to -1 (true: hidden) or back.
    std::function<void(bool hidden)> cursorHiddenChanged;

    int ShowCursor(user32::Bool show) override;
    user32::Bool SetCursorPos(int x, int y) override;
    user32::Hwnd FindWindowA(const char* className, const char* windowName) override;
    user32::Bool SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int x, int y, int cx, int cy,
                              user32::Uint flags) override;
    user32::Bool SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                       user32::Uint winIni) override;

    bool cursorHidden() const { return counter_ < 0; }
    std::int64_t cursorCounter() const { return counter_; }
    bool saverRunning() const { return saver_; }

private:
    std::int64_t counter_ = 0;
    bool saver_ = false;
};

}  // namespace forms::wayland
