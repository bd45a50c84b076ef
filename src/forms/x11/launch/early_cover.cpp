#include "forms/x11/launch/early_cover.h"

#include "forms/x11/shared/cover_window.h"

namespace forms::x11 {

void EarlyCover::raise() {
    if (screens_ > 0) return;
    const int count = ScreenCount(display_) < kMaxScreens ? ScreenCount(display_) : kMaxScreens;
    for (int screen = 0; screen < count; ++screen) {
        layers_[screen] = acquireLockLayer(display_, screen);
        windows_[screen] =
            makeCoverWindow(display_, screen, layers_[screen].parent, BlackPixel(display_, screen), 0);
        XMapRaised(display_, windows_[screen]);
    }
    screens_ = count;
    // On the root with owner events, as the backend grabs: its grabs replace these without a
    // moment in between. Another client holding one only means the lock screen takes it later.
    const Window root = DefaultRootWindow(display_);
    grabs_.takeKeyboard(root, true);
    grabs_.takePointer(root, true);
    XFlush(display_);
}

EarlyCover::~EarlyCover() {
    InputGrabs none(display_);
    takeDown(none);
}

void EarlyCover::takeDown(const InputGrabs& backend) {
    if (screens_ == 0) return;
    if (backend.keyboard().held()) grabs_.forgetKeyboard();
    else grabs_.releaseKeyboard();
    if (backend.pointer().held()) grabs_.forgetPointer();
    else grabs_.releasePointer();
    leaveGrabs();
}

void EarlyCover::leaveGrabs() {
    if (screens_ == 0) return;
    grabs_.forgetKeyboard();
    grabs_.forgetPointer();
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
