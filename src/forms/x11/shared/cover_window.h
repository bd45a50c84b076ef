#pragma once
// A plain cover: an opaque, unmanaged window of one colour over the whole root window of its
// screen. It is as large as the root, not larger: a compositor keeps a pixmap for every window
// it draws, and one the largest size an X window can be would cost the server gigabytes. When
// the root grows (RandR), the cover grows with it the moment the root's ConfigureNotify comes.
// Plain Xlib: used by the launcher's first frame as well as by the lock screens.
#include <X11/Xlib.h>

namespace forms::x11 {

struct Extent {
    unsigned int width = 1;
    unsigned int height = 1;
};

// The root window's size now (asked of the server, which knows of a resize before we do).
Extent rootExtent(Display* display, int screen);

// Makes the cover as a child of `parent` (a lock layer) at its top left, as large as the root,
// unmapped; `events` is the event mask it is made with.
Window makeCoverWindow(Display* display, int screen, Window parent, unsigned long pixel, long events);

// Whether a window's place and size are the ones a cover over a root of `extent` has.
bool coverInPlace(int x, int y, int width, int height, Extent extent);

// Puts a cover another client moved, resized or unmapped back as it was made, as large as its
// root is now; returns whether anything had to be put back (false too when the window is gone).
bool restoreCoverWindow(Display* display, Window cover);

// A cover follows its root to a new size.
void fitCoverWindow(Display* display, Window cover, Extent extent);

}  // namespace forms::x11
