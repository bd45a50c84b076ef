#pragma once
// The narrow interface between the forms runtime and one platform. A backend makes real
// windows that mirror the runtime's forms (or keeps them in memory), reports the user's
// input back through the Engine's user* calls, keeps the clock, and supplies the user32 layer.
#include <cstdint>
#include <string>

#include "forms/form.h"
#include "lockdown/user32.h"

namespace forms {

class Engine;

enum class FormProp { Visible, WindowState, Caption, Geometry, Tag };

struct Size {
    double width = 0;
    double height = 0;
};

// A fixed tool window's frame where no window system says how large it is (the headless
// backend), or as a window manager draws it (x11): a thin border and a small title bar.
struct ToolFrame {
    static constexpr int kBorder = 3;     // pixels on the left, right and bottom
    static constexpr int kTitleBar = 21;  // pixels above the client area, top border included
    // Outer size minus client size.
    static constexpr Size extra(double twipsPerPixel) {
        return {2 * kBorder * twipsPerPixel, (kTitleBar + kBorder) * twipsPerPixel};
    }
};

class Backend {
public:
    virtual ~Backend() = default;

    // Screen size in pixels, and how many twips one pixel is.
    virtual Size screenPixels() = 0;
    virtual double twipsPerPixel() { return 15.0; }
    // Outer size minus client size for a border style, in twips.
    virtual Size frameExtra(BorderStyle style) = 0;

    // Makes the (hidden) window of a form from its current properties and controls; returns its handle.
    virtual std::uintptr_t createWindow(Form& form) = 0;
    virtual void destroyWindow(Form& form) = 0;
    virtual void formChanged(Form& form, FormProp what) = 0;
    virtual void controlChanged(Control& control, Prop what) = 0;
    // The runtime made this form the active one (bring it to the front, give it the keyboard).
    virtual void activated(Form& form) = 0;
    // The focused control of a form changed (nullptr: none).
    virtual void focusChanged(Form& form, Control* control) = 0;

    // Modal: returns when the user has answered with OK.
    virtual void messageBox(const std::string& title, const std::string& text) = 0;
    // Opens a popup menu at the pointer. A backend with a modal menu returns the item chosen
    // (nullptr when dismissed); one that reports the choice later returns nullptr and calls
    // Engine::userMenu when the user chooses.
    virtual Menu* popupMenu(Form& form, Menu& menu) = 0;

    // Milliseconds on the backend's clock (real time, or a virtual clock).
    virtual std::int64_t nowMs() = 0;
    // The earliest timer due time changed; a real event loop recomputes its wake-up.
    virtual void timersChanged() {}

    virtual user32::User32& user32() = 0;

    // The program has ended: the backend's event loop returns.
    virtual void programEnded() {}
    // A fault is about to end the program, before the end hooks run: a backend whose lock
    // something outside the program brings back may leave the lock standing for it.
    virtual void endingByFault() {}
    // The program is about to end with a lock screen up that is to stay (a termination signal
    // under a lock), before the end hooks run: a backend whose lock something outside the
    // program brings back leaves it standing for it and returns true. False: nothing would
    // bring it back, and the end gives the desktop back as every end does.
    virtual bool leavingLock() { return false; }
};

}  // namespace forms
