#include "forms/x11/early_cover.h"

namespace forms::x11 {

void EarlyCover::raise(Display* display) {
    if (window_) return;
    display_ = display;
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    XSetWindowAttributes attrs{};
    // Unmanaged, and opaque: a cover that let the desktop show through would cover nothing.
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(display_, screen);
    // The size the server gave with the connection: no round trip before the cover is up.
    const auto width = static_cast<unsigned>(DisplayWidth(display_, screen));
    const auto height = static_cast<unsigned>(DisplayHeight(display_, screen));
    window_ = XCreateWindow(display_, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(display_, window_);
    // The window and the owner events the desktop layer grabs with, so that its grab later
    // replaces this one without a moment in between.
    grabbed_ = XGrabKeyboard(display_, root, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XFlush(display_);
}

EarlyCover::~EarlyCover() { takeDown(false); }

void EarlyCover::takeDown(bool keyboardHeldByDesktop) {
    if (!window_) return;
    if (grabbed_ && !keyboardHeldByDesktop) XUngrabKeyboard(display_, CurrentTime);
    grabbed_ = false;
    XDestroyWindow(display_, window_);
    window_ = 0;
    XFlush(display_);
}

}  // namespace forms::x11
