#pragma once
// Whether what is typed reaches the lock, so that a lock screen asks for the password only
// while it does. With Ctrl-Alt-Delete protection the lock holds the keyboard itself (its grab
// on the root, see InputGrabs): the keys are its own while that grab holds. Without it the
// keys follow the focus, and another client's active grab takes every one of them; whether
// one is active is asked of the server with a grab taken and let go at once (a probe).
//
// Either can change without the lock doing anything: another client grabs or lets go, or the
// server breaks the lock's grab (an XKB Ungrab action, which the XF86Ungrab key gives under
// the `grab:break_actions` option). The server tells with focus events whose mode is Grab,
// Ungrab or WhileGrabbed, on the grab window (the root) and on the focused window; each makes
// the lock look again at its next settle.
#include <X11/Xlib.h>

namespace forms::x11 {

class KeyboardWatch {
public:
    explicit KeyboardWatch(Display* display) : display_(display) {}

    // Whether a focus event tells of a keyboard grab beginning, ending or in force.
    static bool aboutGrab(const XEvent& event);
    // Whether a focus event came of the lock's own probe: nobody's business, the toolkit's
    // included (it would take the probe's grab for the focus leaving its window).
    bool ownProbe(const XEvent& event) const;

    // Look again at the next settle.
    void lookSoon() { due_ = true; }
    // With the lock's own grab not wanted (protection off) and a lock screen up: asks the
    // server, when due, whether another client holds the keyboard.
    void probeIfDue();
    // Another client's active grab took the keyboard when last asked.
    bool othersGrab() const { return othersGrab_; }
    // No lock screen up, or the lock holds the keyboard itself: nothing to ask (the first
    // lock screen then asks at once).
    void forget() {
        othersGrab_ = false;
        due_ = true;
    }

private:
    Display* display_;
    bool due_ = true;
    bool othersGrab_ = false;
    // The requests of the last probe: the focus events they made carry these serials.
    unsigned long probeFirst_ = 0;
    unsigned long probeLast_ = 0;
};

}  // namespace forms::x11
