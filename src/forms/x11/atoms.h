#pragma once
// The X atoms and the small property and window-manager helpers the backend shares.
#include "forms/x11/shared/xlib.h"

#include <vector>

namespace forms::x11 {

struct Atoms {
    explicit Atoms(Display* display);
    Atom wmState = 0;            // _NET_WM_STATE
    Atom stateAbove = 0;         // _NET_WM_STATE_ABOVE
    Atom stateSkipTaskbar = 0;   // _NET_WM_STATE_SKIP_TASKBAR
    Atom stateSkipPager = 0;     // _NET_WM_STATE_SKIP_PAGER
    Atom windowType = 0;         // _NET_WM_WINDOW_TYPE
    Atom typeDock = 0;           // _NET_WM_WINDOW_TYPE_DOCK
    Atom typeUtility = 0;        // _NET_WM_WINDOW_TYPE_UTILITY
    Atom supportingWmCheck = 0;  // _NET_SUPPORTING_WM_CHECK
    Atom motifHints = 0;         // _MOTIF_WM_HINTS
    Atom wmDeleteWindow = 0;     // WM_DELETE_WINDOW
};

// The atoms of a window's ATOM[] property (empty when it has none or the window is gone).
std::vector<Atom> atomList(Display* display, Window window, Atom property);

// Whether a window manager that follows the desktop hints is running.
bool windowManagerRunning(Display* display, const Atoms& atoms);

// Adds or removes one _NET_WM_STATE flag of a mapped top-level window, as a client asks
// the window manager; also writes the property, so that a window not yet managed starts with it.
void setWmStateFlag(Display* display, const Atoms& atoms, Window window, Atom flag, bool on);

// The ancestor of a window that is a child of `parent` (the window itself when it is one): for
// the root, the window manager's frame or the window; for a lock layer, the lock window.
Window ancestorBelow(Display* display, Window window, Window parent);

}  // namespace forms::x11
