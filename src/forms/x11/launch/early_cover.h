#pragma once
// The first frame of a lock, before there is a lock screen: a bare cover over every screen of
// the display with the keyboard and the pointer taken, put up the moment the display is open.
// Loading the toolkit and setting up the forms takes several milliseconds more, during which
// the desktop would otherwise stay usable. Whether the handlers lock at all is theirs to
// decide: the backend takes this cover down the first time it puts their windows on screen,
// after any lock screen of theirs is up and holding the keyboard and the pointer, or straight
// away when they show none.
// The covers are children of each screen's lock layer (lock_layer.h), where no other client's
// window can come above them.
#include <X11/Xlib.h>

#include "forms/x11/shared/grabs.h"
#include "forms/x11/shared/lock_limits.h"
#include "forms/x11/shared/lock_layer.h"

namespace forms::x11 {

class EarlyCover {
public:
    explicit EarlyCover(Display* display) : display_(display), grabs_(display) {}
    ~EarlyCover();
    EarlyCover(const EarlyCover&) = delete;
    EarlyCover& operator=(const EarlyCover&) = delete;

    // Maps the covers and tries for the keyboard and the pointer (another client holding one
    // only means the lock screen takes it later, as it would without this cover).
    void raise();
    bool up() const { return screens_ > 0; }
    // The covers up, one a screen from the first, and the lock layer each is in.
    int screens() const { return screens_; }
    Window window(int screen) const { return windows_[screen]; }
    Window layer(int screen) const { return layers_[screen].parent; }
    // Takes the covers down. The grabs are the backend's from now on: each is let go unless
    // the backend holds it (its grab, on the same terms, has replaced this one).
    void takeDown(const InputGrabs& backend);
    // Takes the covers down and leaves both grabs to the server, which lets go of them with
    // the connection (the guard takes over at that moment).
    void leaveGrabs();

private:
    Display* display_;
    InputGrabs grabs_;
    int screens_ = 0;
    Window windows_[kMaxScreens] = {};
    LockLayer layers_[kMaxScreens] = {};
};

}  // namespace forms::x11
