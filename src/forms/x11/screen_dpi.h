#pragma once
// The screen's dots per inch, as the desktop sets them for its programs: the Xft.dpi resource
// (what desktops and `xrdb` set on a HiDPI screen, and what Xft's fonts follow), else what the
// server says of the default screen (its width in pixels over its width in millimetres). A
// value below 48 or above 960 is no setting anyone made: 96, the forms' design-time density.
#include "forms/x11/shared/xlib.h"

#include <optional>
#include <string_view>

namespace forms::x11 {

double screenDpi(Display* display);

// Xft.dpi in a resource string as the server keeps it (RESOURCE_MANAGER), if set and sensible.
std::optional<double> xftDpi(const char* resources);

}  // namespace forms::x11
