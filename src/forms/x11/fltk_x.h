#pragma once
// FLTK's handle on a window's X side (Fl_X, fl_xid, fl_display), which lets the backend make
// a window with our properties. For the toolkit side of the backend only, never the launcher.
// The X headers FLTK reads are in xlib.h already, so its macros are gone before FLTK's own.
#include "forms/x11/shared/xlib.h"
#define FL_INTERNALS 1
#include <FL/x.H>
