#pragma once
// Where lock windows live. The Composite extension's overlay window stands above every
// ordinary window of its screen, override-redirect ones included, and no client can raise a
// window of its own above it; windows made as its children share that place. Every part that
// covers the screen (the first frame, the lock screens, the guard) puts its windows there, so
// the guard's cover and the program's lock screens stack within one parent. Without Composite
// the root window is the parent and re-raising is all the defence there is.
//
// A compositing manager (picom, xcompmgr, a desktop's own) paints the whole screen into the
// overlay, over any window inside it, and makes the overlay let the pointer through: a lock
// there would be painted over and could not be clicked. While one runs, the lock windows are
// the root's topmost children instead, which the compositor draws like any other window.
// Plain Xlib: used by the launcher and the guard, which load no toolkit.
#include <X11/Xlib.h>

namespace forms::x11 {

struct LockLayer {
    Window parent = 0;        // the overlay window, or the root when there is none
    bool overlay = false;     // whether parent is the overlay window (this connection holds it)
};

// Whether a compositing manager runs on the screen (it owns the screen's _NET_WM_CM_Sn).
bool compositorRunning(Display* display, int screen);

// Takes the overlay window of the screen (the server maps it while any client holds it) or
// falls back to the root: without Composite, or while a compositing manager runs. The overlay
// is held until the connection closes or releaseLockLayer.
LockLayer acquireLockLayer(Display* display, int screen);
void releaseLockLayer(Display* display, int screen, const LockLayer& layer);
// Holds the overlay another client's lock windows are in (whatever runs on the screen), so that
// it stays up when that client's hold on it goes with the client.
LockLayer holdOverlay(Display* display, int screen);

}  // namespace forms::x11
