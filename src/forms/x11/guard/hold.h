#pragma once
// Keyboard and pointer while the program is gone: taken on the guard's cover, tried again
// every millisecond until had (a dying program's grabs go only once the server has seen its
// connection close), and the pointer hidden on every screen.
#include <X11/Xlib.h>

#include "forms/x11/shared/grabs.h"

namespace forms::x11::guard {

class Hold {
public:
    explicit Hold(Display* display);
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Starts holding on window; returns whether both are held already. `lost` grabs anew:
    // the grabs ended with their window's visibility.
    bool take(Window window, bool lost = false);
    // One more try for what is not held yet; returns whether both are held.
    bool retry();
    bool pending() const { return wanted_ && !(grabs_.keyboard().held() && grabs_.pointer().held()); }
    bool wanted() const { return wanted_; }
    bool keyboardHeld() const { return grabs_.keyboard().held(); }
    // Lets both go and shows the pointer again.
    void release();

private:
    Display* display_;
    Window window_ = 0;
    bool wanted_ = false;
    InputGrabs grabs_;
    bool cursorHidden_ = false;
    bool xfixes_ = false;
};

}  // namespace forms::x11::guard
