#include "forms/x11/launch/early_cover.h"

#include "forms/x11/shared/cover_window.h"

namespace forms::x11 {

void EarlyCover::raise(Display* display) {
    if (screens_ > 0) return;
    display_ = display;
    const int count = ScreenCount(display_) < kMaxScreens ? ScreenCount(display_) : kMaxScreens;
    for (int screen = 0; screen < count; ++screen) {
        layers_[screen] = acquireLockLayer(display_, screen);
        windows_[screen] =
            makeCoverWindow(display_, screen, layers_[screen].parent, BlackPixel(display_, screen), 0);
        XMapRaised(display_, windows_[screen]);
    }
    screens_ = count;
    const Window root = DefaultRootWindow(display_);
    // The windows and the owner events the backend grabs with, so that its grabs later
    // replace these without a moment in between. The pointer stays on the default screen.
    keyboard_ = XGrabKeyboard(display_, root, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    pointer_ = XGrabPointer(display_, root, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, root, 0L, CurrentTime) == GrabSuccess;
    XFlush(display_);
}

EarlyCover::~EarlyCover() { takeDown(false, false); }

void EarlyCover::takeDown(bool keyboardHeldByBackend, bool pointerHeldByBackend) {
    if (screens_ == 0) return;
    if (keyboard_ && !keyboardHeldByBackend) XUngrabKeyboard(display_, CurrentTime);
    if (pointer_ && !pointerHeldByBackend) XUngrabPointer(display_, CurrentTime);
    keyboard_ = pointer_ = false;
    for (int screen = 0; screen < screens_; ++screen) {
        XDestroyWindow(display_, windows_[screen]);
        windows_[screen] = 0;
        // The backend holds the overlay itself while its lock screens are up.
        releaseLockLayer(display_, screen, layers_[screen]);
    }
    screens_ = 0;
    XFlush(display_);
}

}  // namespace forms::x11
