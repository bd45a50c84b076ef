#pragma once
// Every plain X header the x11 code uses, in one place. Xlib defines Bool and None as macros,
// which would break the user32 layer's Bool and the runtime's BorderStyle::None; X's
// prototypes are read here, then the macros go (kXNone stands for X's None).
// No toolkit here: the launcher and the early cover include this and load no FLTK.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#undef Bool
#undef None

namespace forms::x11 {
inline constexpr unsigned long kXNone = 0L;
}
