#pragma once
// What a second X client sees of a screen lock: whether a viewable window covering the
// whole screen sits on top of everything else, and whether the keyboard can still be grabbed.
#include <X11/Xlib.h>

namespace xprobe {

// Installs an error handler that ignores errors about windows going away between two
// requests; anything else is printed. Without it Xlib ends the process on BadWindow.
void ignoreVanishedWindows();

// The topmost viewable InputOutput child of the root covers the root entirely.
bool screenCovered(Display* display);

// Tries to grab the keyboard and lets it go at once. False when another client holds it
// (or the server refuses for any other reason), which is what a lock must make happen.
bool keyboardGrabbable(Display* display);

// Both of the above: the screen is locked as far as any other client can tell.
bool screenLocked(Display* display);

}  // namespace xprobe
