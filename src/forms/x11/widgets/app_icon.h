#pragma once
// The program's icon as FLTK images (from the resources library): window icons, the
// more-options dialog's picture and the ready window's background.
#include <FL/Fl_RGB_Image.H>

namespace forms::x11 {

Fl_RGB_Image* appIcon32();
Fl_RGB_Image* appIcon16();
// The 32 x 32 image stretched to a size (cached for the last size asked).
Fl_RGB_Image* appIconScaled(int width, int height);

}  // namespace forms::x11
