/*
 * Draws the lock screen's building blocks in the caller's current cairo coordinates: filled
 * rectangles, frames built ring by ring from a look::Frame, a dotted focus rectangle and text.
 * Text goes through textFunctions, so when no text functions can be had, drawText draws nothing.
 * measureText then gives a width of 0 and the font's pixel size as the line height.
 */
#include "forms/wayland/draw/paint_parts.h"

#include <cairo.h>

#include "forms/wayland/draw/scene.h"
#include "forms/wayland/draw/text_source.h"

namespace forms::wayland {


void fillRect(cairo_t* cr, const Rect& r, std::uint32_t colour) {
    // Returns before setting the colour, so an empty rectangle leaves cr's source as it was.
    if (r.empty()) return;
    setColour(cr, colour);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
}

void drawFramedBox(cairo_t* cr, const look::Frame& frame, const Rect& r, std::uint32_t ground) {
    int x = r.x, y = r.y, w = r.w, h = r.h;
    for (const look::Ring& ring : frame.rings) {
        // Each ring takes a pixel off every side. When the box runs out, the rings and the ground
        // are skipped: a 4 by 4 box with two rings leaves a 0 by 0 ground, which fillRect ignores.
        if (w <= 0 || h <= 0) return;
        // The bottom and right lines run full length, and the top and left lines stop one short,
        // so the top-right and bottom-left corners take the bottomRight colour.
        fillRect(cr, {x, y + h - 1, w, 1}, ring.bottomRight);
        fillRect(cr, {x + w - 1, y, 1, h}, ring.bottomRight);
        fillRect(cr, {x, y, w - 1, 1}, ring.topLeft);
        fillRect(cr, {x, y, 1, h - 1}, ring.topLeft);
        ++x;
        ++y;
        w -= 2;
        h -= 2;
    }
    fillRect(cr, {x, y, w, h}, ground);
}

void drawFocusMark(cairo_t* cr, const Rect& r, std::uint32_t colour) {
    if (r.w <= 0 || r.h <= 0) return;
    setColour(cr, colour);
    // Every other pixel round the edge, starting with the corner.
    int step = 0;
    auto dot = [&](int x, int y) {
        if (step++ % 2 == 0) cairo_rectangle(cr, x, y, 1, 1);
    };
    for (int x = r.x; x < r.x + r.w; ++x) dot(x, r.y);
    for (int y = r.y + 1; y < r.y + r.h; ++y) dot(r.x + r.w - 1, y);
    for (int x = r.x + r.w - 2; x >= r.x; --x) dot(x, r.y + r.h - 1);
    for (int y = r.y + r.h - 2; y > r.y; --y) dot(r.x, y);
    // Every dot joins one path and is filled once.
    cairo_fill(cr);
}

namespace {
pango_text::Face faceFor(const Font& font) {
    const look::Face face = look::faceOf(font);
    return {face.family, face.bold, face.pixels};
}
pango_text::Align alignOf(Alignment alignment) {
    switch (alignment) {
        case Alignment::Right: return pango_text::Align::Right;
        case Alignment::Center: return pango_text::Align::Center;
        case Alignment::Left: break;
    }
    return pango_text::Align::Left;
}
}  // namespace

void drawText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style) {
    // Returning here skips textFunctions, which may wait for the text functions to finish loading.
    if (text.empty() || box.empty()) return;
    const pango_text::Functions* functions = textFunctions();
    if (!functions) return;
    functions->draw(cr, text.data(), text.size(), {box.x, box.y, box.w, box.h},
                    {faceFor(style.font), style.colour, alignOf(style.alignment), style.wrap, style.centreVertically});
}

TextExtent measureText(cairo_t* cr, const std::string& text, const Font& font) {
    const pango_text::Face face = faceFor(font);
    const pango_text::Functions* functions = textFunctions();
    // With no text functions, the height falls back to the font's pixel size.
    if (!functions) return {0.0, static_cast<double>(face.pixels)};
    // An empty text still has the height of a line.
    const pango_text::Extent extent =
        text.empty() ? functions->measure(cr, " ", 1, face) : functions->measure(cr, text.data(), text.size(), face);
    return {text.empty() ? 0.0 : extent.width, extent.lineHeight};
}

}  // namespace forms::wayland
