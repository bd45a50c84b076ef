#pragma once
// What a second X client sees of a screen lock: whether a viewable window covering the
// whole screen sits on top of everything else, and whether keyboard and pointer can still be
// grabbed.
#include <X11/Xlib.h>

namespace xprobe {

// Installs an error handler that ignores errors about windows going away between two
// requests; anything else is printed. Without it Xlib ends the process on BadWindow.
void ignoreVanishedWindows();

// The topmost viewable InputOutput window covers the root entirely. The Composite overlay
// window counts through its children: empty, it shows what is below it.
bool screenCovered(Display* display);

// Tries to grab the keyboard (the pointer) and lets it go at once. False when another
// client holds it (or the server refuses for any other reason), which is what a lock must
// make happen.
bool keyboardGrabbable(Display* display);
bool pointerGrabbable(Display* display);

// Covered and the keyboard taken: the screen is locked as far as any other client can tell.
bool screenLocked(Display* display);

}  // namespace xprobe
