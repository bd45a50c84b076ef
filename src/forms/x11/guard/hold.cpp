#include "forms/x11/guard/hold.h"

#include <X11/extensions/Xfixes.h>

namespace forms::x11::guard {

Hold::Hold(Display* display) : display_(display), grabs_(display) {
    int event = 0, error = 0, major = 4, minor = 0;
    // Hiding the cursor came with version 4; the server must be told the version we speak.
    xfixes_ = XFixesQueryExtension(display_, &event, &error) && XFixesQueryVersion(display_, &major, &minor) &&
              major >= 4;
}

bool Hold::take(Window window, bool lost) {
    if (lost) {
        grabs_.forgetKeyboard();
        grabs_.forgetPointer();
    }
    if (wanted_ && window == window_) return retry();
    if (wanted_) release();
    wanted_ = true;
    window_ = window;
    if (xfixes_ && !cursorHidden_) {
        for (int s = 0; s < ScreenCount(display_); ++s) XFixesHideCursor(display_, RootWindow(display_, s));
        cursorHidden_ = true;
    }
    return retry();
}

bool Hold::retry() {
    if (!wanted_) return false;
    // Without owner events: everything typed is the guard's, whatever window has the focus.
    const bool keyboard = grabs_.takeKeyboard(window_, false);
    const bool pointer = grabs_.takePointer(window_, false);
    XFlush(display_);
    return keyboard && pointer;
}

void Hold::release() {
    grabs_.releaseKeyboard();
    grabs_.releasePointer();
    if (cursorHidden_)
        for (int s = 0; s < ScreenCount(display_); ++s) XFixesShowCursor(display_, RootWindow(display_, s));
    cursorHidden_ = wanted_ = false;
    window_ = 0;
    XFlush(display_);
}

}  // namespace forms::x11::guard
