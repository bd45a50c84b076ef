#pragma once
// Other clients' windows that put themselves over a lock. The lock layer keeps every window at
// the root below the lock, but any client may make windows inside the layer itself, or inside
// a lock window, and X has no way to forbid it: such a window shows for as long as each answer
// to it takes, and a client that raises one in a loop shows the desktop much of the time. Its
// client is cut off from the display instead (XKillClient, as xkill does):
// - a window of another client appearing inside a lock window, at once: no program has a
//   reason to make one there;
// - another client's window found above the lock windows in the lock layer again within a
//   second of the lock having been raised back over it (a compositor that maps its window
//   there once is only lowered; one that fights for the top is an attack).
// The program's own windows and its guard's are never taken for another client's.
#include "forms/x11/shared/say_once.h"
#include "forms/x11/shared/xlib.h"

#include <chrono>
#include <vector>

namespace forms::x11 {

class Intruders {
public:
    explicit Intruders(Display* display);

    // An id made by the guard's connection: that client's windows are the lock's own.
    void trust(XID anyIdOfClient);
    // Made by another client than this program and its guard.
    bool foreign(XID id) const;

    // A window appeared inside a lock window; true when its client was cut off.
    bool appearedInside(Window window);
    // A window was found above the lock windows in the lock layer; true when its client was
    // cut off.
    bool foundAbove(Window window);
    // No lock is up: earlier offences count no more.
    void forget() { offences_.clear(); }

private:
    XID clientOf(XID id) const { return id & ~mask_; }
    void cutOff(Window window);

    struct Offence {
        XID client;
        std::chrono::steady_clock::time_point at;
    };

    Display* display_;
    XID mask_;
    XID ownClient_;
    std::vector<XID> trusted_;
    std::vector<Offence> offences_;
    SayOnce cutOffLine_;
};

}  // namespace forms::x11
