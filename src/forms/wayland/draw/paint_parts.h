#pragma once
// The pieces the lock screens are drawn from, in the shared look: frames, the focus mark and
// text set in a font of the design tables.
#include <string>

#include "forms/look.h"
#include "forms/style.h"
#include "forms/wayland/draw/rect.h"

typedef struct _cairo cairo_t;

namespace forms::wayland {

void fillRect(cairo_t* cr, const Rect& r, std::uint32_t colour);
// A raised or sunken frame around r, its inside filled with `ground`.
void drawFramedBox(cairo_t* cr, const look::Frame& frame, const Rect& r, std::uint32_t ground);
// The dotted rectangle a focused button shows, one pixel on, one off.
void drawFocusMark(cairo_t* cr, const Rect& r, std::uint32_t colour);

struct TextStyle {
    Font font;
    std::uint32_t colour = look::kText;
    Alignment alignment = Alignment::Left;
    bool wrap = false;
    bool centreVertically = false;
};
// Sets text inside `box` (top-aligned unless centred), clipped to it.
void drawText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style);
// How wide the text is and how high one line of it, in pixels.
struct TextExtent {
    double width = 0;
    double lineHeight = 0;
};
TextExtent measureText(cairo_t* cr, const std::string& text, const Font& font);

}  // namespace forms::wayland
