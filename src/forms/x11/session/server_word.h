#pragma once
// Asks the X server what it says of itself: whether it is XWayland (wayland_session.h).
#include "forms/x11/session/wayland_session.h"
#include <X11/Xlib.h>

namespace forms::x11 {

// A few round trips: the XWAYLAND extension, the name of the first RandR output.
ServerWord readServerWord(Display* display);

}  // namespace forms::x11
