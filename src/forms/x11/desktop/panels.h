#pragma once
// The desktop's panels: top-level windows of type _NET_WM_WINDOW_TYPE_DOCK. A reparenting
// window manager puts a client inside a frame, so the search looks below the root's children too.
#include "forms/x11/shared/xlib.h"

#include <vector>

#include "forms/x11/atoms.h"

namespace forms::x11 {

// Every dock window, mapped or not, found up to a few levels below the root.
std::vector<Window> findPanels(Display* display, const Atoms& atoms);

// Whether the window is mapped (its own map state, whatever its frame's).
bool isMapped(Display* display, Window window);

}  // namespace forms::x11
