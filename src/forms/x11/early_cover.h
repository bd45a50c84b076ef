#pragma once
// The first frame of a lock, before there is a lock screen: a bare window over the whole
// screen with the keyboard taken, put up the moment the display is open. Loading the toolkit
// and setting up the forms takes several milliseconds more, during which the desktop would
// otherwise stay usable. Whether the handlers lock at all is theirs to decide: the backend
// takes this cover down the first time it puts their windows on screen, after any lock screen
// of theirs is up and holding the keyboard, or straight away when they show none.
#include "forms/x11/xlib.h"

namespace forms::x11 {

class EarlyCover {
public:
    EarlyCover() = default;
    ~EarlyCover();
    EarlyCover(const EarlyCover&) = delete;
    EarlyCover& operator=(const EarlyCover&) = delete;

    // Maps the cover and tries for the keyboard (another client holding it only means the
    // lock screen takes it later, as it would without this cover).
    void raise(Display* display);
    bool up() const { return window_ != 0; }
    // Takes the cover down. The keyboard grab is the desktop layer's from now on: it is let go
    // unless that layer holds it (its grab on the same window has replaced this one).
    void takeDown(bool keyboardHeldByDesktop);

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    bool grabbed_ = false;
};

}  // namespace forms::x11
