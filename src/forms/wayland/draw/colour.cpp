// The colour alone, in a file of its own: a lock surface covers itself with its scene's ground
// before anything is drawn, and a program that draws no text (the guard's last resort) links
// this without the text's parts.
#include <cairo.h>

#include "forms/wayland/draw/scene.h"

namespace forms::wayland {

void setColour(cairo_t* cr, unsigned colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

}  // namespace forms::wayland
