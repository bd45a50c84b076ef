#pragma once
// The user32 layer where the ordinary forms are X windows and the lock screens the session
// lock: the X desktop's (left alone, as on any Wayland session: no panel hidden, no keyboard
// taken), with the pointer's display counter kept on the Wayland side as well, where it hides
// the pointer over the lock's surfaces.
#include "forms/wayland/wayland_desktop.h"
#include "forms/x11/desktop/x11_desktop.h"

namespace forms::wayland {

class HybridDesktop final : public user32::User32 {
public:
    HybridDesktop(forms::x11::X11Desktop& x11, WaylandDesktop& wayland) : x11_(x11), wayland_(wayland) {}

    int ShowCursor(user32::Bool show) override {
        wayland_.ShowCursor(show);
        return x11_.ShowCursor(show);
    }
    user32::Bool SetCursorPos(int x, int y) override { return x11_.SetCursorPos(x, y); }
    user32::Hwnd FindWindowA(const char* className, const char* windowName) override {
        return x11_.FindWindowA(className, windowName);
    }
    user32::Bool SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int x, int y, int cx, int cy,
                              user32::Uint flags) override {
        return x11_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
    }
    user32::Bool SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                       user32::Uint winIni) override {
        return x11_.SystemParametersInfoA(action, param, pvParam, winIni);
    }

private:
    forms::x11::X11Desktop& x11_;
    WaylandDesktop& wayland_;
};

}  // namespace forms::wayland
