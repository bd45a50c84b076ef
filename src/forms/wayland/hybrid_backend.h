#pragma once
// The backend where an X server answers beside a compositor with a session lock: every form
// but the lock screens is the x11 backend's (an X window, shown by XWayland), the lock screens
// are the Wayland backend's. A form's side is decided when its window is made, by its shape
// (lock/lock_screen.h).
#include <set>

#include "forms/backend.h"
#include "forms/wayland/hybrid_desktop.h"
#include "forms/wayland/wayland_backend.h"
#include "forms/x11/x11_backend.h"

namespace forms::wayland {

class HybridBackend final : public Backend {
public:
    HybridBackend(forms::x11::X11Backend& x11, WaylandBackend& wayland);

    // The lock screens' screen: the first output, where XWayland's first monitor lies too.
    Size screenPixels() override { return wayland_.screenPixels(); }
    Size frameExtra(BorderStyle style) override { return x11_.frameExtra(style); }
    std::uintptr_t createWindow(Form& form) override;
    void destroyWindow(Form& form) override;
    void formChanged(Form& form, FormProp what) override { side(form).formChanged(form, what); }
    void controlChanged(Control& control, Prop what) override { side(control.parent()).controlChanged(control, what); }
    void activated(Form& form) override { side(form).activated(form); }
    void focusChanged(Form& form, Control* control) override { side(form).focusChanged(form, control); }
    void messageBox(const std::string& title, const std::string& text) override { x11_.messageBox(title, text); }
    Menu* popupMenu(Form& form, Menu& menu) override { return x11_.popupMenu(form, menu); }
    // The toolkit's loop keeps the runtime's timers.
    std::int64_t nowMs() override { return x11_.nowMs(); }
    void timersChanged() override { x11_.timersChanged(); }
    user32::User32& user32() override { return desktop_; }
    void programEnded() override;
    void endingByFault() override;
    bool leavingLock() override;

private:
    Backend& side(const Form& form);

    forms::x11::X11Backend& x11_;
    WaylandBackend& wayland_;
    HybridDesktop desktop_;
    std::set<const Form*> lockScreens_;
};

}  // namespace forms::wayland
