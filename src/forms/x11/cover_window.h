#pragma once
// A plain cover: an opaque, unmanaged window of one colour as large as any X window can be,
// so that no root window the screen can grow to (RandR lets a root grow up to its screen's
// largest size, which is far below this) ever shows past its edge. A server keeps no pixels
// for a window drawn by its background alone, so the size costs nothing.
// Plain Xlib: used by the launcher's first frame as well as by the lock screens.
#include <X11/Xlib.h>

namespace forms::x11 {

// The largest width and height of an X window.
inline constexpr unsigned int kCoverExtent = 32767;

// Makes the cover as a child of `parent` (a lock layer) at its top left, unmapped; `events` is
// the event mask it is made with.
Window makeCoverWindow(Display* display, int screen, Window parent, unsigned long pixel, long events);

// Whether a window's place and size are the ones a cover is made with.
bool coverInPlace(int x, int y, int width, int height);

// Puts a cover another client moved, resized or unmapped back as it was made; returns whether
// anything had to be put back (false too when the window is gone).
bool restoreCoverWindow(Display* display, Window cover);

}  // namespace forms::x11
