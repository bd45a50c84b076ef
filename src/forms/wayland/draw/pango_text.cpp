/*
 * Implements the pango_text functions over pangocairo. Each draw or measure builds a fresh layout
 * from the face and the text, uses it, then releases it. readFontConfiguration initialises
 * fontconfig. startLoadingFonts makes the calling thread's default font map.
 */
#include "forms/wayland/draw/pango_text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace forms::wayland::pango_text {
namespace {
PangoLayout* layoutFor(cairo_t* cr, const char* text, std::size_t length, const Face& face) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, face.family);
    pango_font_description_set_weight(description, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size, so a face of 12 pixels gives 12-pixel glyphs whatever the output's
    // resolution.
    pango_font_description_set_absolute_size(description, face.pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // length is in bytes and is passed to pango as an int.
    pango_layout_set_text(layout, text, static_cast<int>(length));
    return layout;
}
}  // namespace

void readFontConfiguration() { FcInit(); }

void startLoadingFonts() {
    // The default font map is the one every layout drawn on this thread uses.
    pango_cairo_font_map_get_default();
}

void draw(cairo_t* cr, const char* text, std::size_t length, const Box& box, const Style& style) {
    PangoLayout* layout = layoutFor(cr, text, length, style.face);
    if (style.wrap) {
        // Only wrapped text gets a width; otherwise the layout is one line of any length, cut by
        // the clip below.
        pango_layout_set_width(layout, box.w * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    double x = box.x, y = box.y;
    // Placed by the logical extents: a box at x 10 and 100 wide with text 40 wide gives x 40 when
    // centred and 70 when right-aligned.
    if (style.align == Align::Center) x = box.x + (box.w - logical.width) / 2.0;
    else if (style.align == Align::Right) x = box.x + box.w - logical.width;
    if (style.wrap && style.align != Align::Left) {
        // A wrapped text aligns line by line inside its width.
        pango_layout_set_alignment(layout, style.align == Align::Center ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
        // A wrapped layout already spans the box's width and aligns each line inside it, so it
        // starts at the box's left.
        x = box.x;
    }
    // For a box 20 high and text 14 high, y is box.y + 3.
    if (style.centreVertically) y = box.y + (box.h - logical.height) / 2.0;
    // save and restore keep the clip and the colour to this call.
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, ((style.colour >> 16) & 0xFF) / 255.0, ((style.colour >> 8) & 0xFF) / 255.0,
                         (style.colour & 0xFF) / 255.0);
    // Truncated to whole pixels so the text starts on the pixel grid.
    cairo_move_to(cr, static_cast<int>(x), static_cast<int>(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

Extent measure(cairo_t* cr, const char* text, std::size_t length, const Face& face) {
    PangoLayout* layout = layoutFor(cr, text, length, face);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // No width is set, so nothing wraps; the height is one line's for text without line breaks.
    return {static_cast<double>(logical.width), static_cast<double>(logical.height)};
}

}  // namespace forms::wayland::pango_text
