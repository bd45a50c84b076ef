#include "forms/x11/guard/hold.h"

#include <X11/extensions/Xfixes.h>

namespace forms::x11::guard {

Hold::Hold(Display* display) : display_(display) {
    int event = 0, error = 0, major = 4, minor = 0;
    // Hiding the cursor came with version 4; the server must be told the version we speak.
    xfixes_ = XFixesQueryExtension(display_, &event, &error) && XFixesQueryVersion(display_, &major, &minor) &&
              major >= 4;
}

bool Hold::take(Window window, bool lost) {
    if (lost) keyboard_ = pointer_ = false;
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
    if (!keyboard_)
        keyboard_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (!pointer_)
        pointer_ = XGrabPointer(display_, window_, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    XFlush(display_);
    return keyboard_ && pointer_;
}

void Hold::release() {
    if (keyboard_) XUngrabKeyboard(display_, CurrentTime);
    if (pointer_) XUngrabPointer(display_, CurrentTime);
    if (cursorHidden_)
        for (int s = 0; s < ScreenCount(display_); ++s) XFixesShowCursor(display_, RootWindow(display_, s));
    keyboard_ = pointer_ = cursorHidden_ = wanted_ = false;
    window_ = 0;
    XFlush(display_);
}

}  // namespace forms::x11::guard
