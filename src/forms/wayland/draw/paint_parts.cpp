#include "forms/wayland/draw/paint_parts.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include "forms/wayland/draw/scene.h"

namespace forms::wayland {

void startLoadingFonts() {
    // The default font map is the one every layout drawn on this thread uses.
    pango_cairo_font_map_get_default();
}

void setColour(cairo_t* cr, unsigned colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

void fillRect(cairo_t* cr, const Rect& r, std::uint32_t colour) {
    if (r.empty()) return;
    setColour(cr, colour);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
}

void drawFramedBox(cairo_t* cr, const look::Frame& frame, const Rect& r, std::uint32_t ground) {
    int x = r.x, y = r.y, w = r.w, h = r.h;
    for (const look::Ring& ring : frame.rings) {
        if (w <= 0 || h <= 0) return;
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
    cairo_fill(cr);
}

namespace {
PangoLayout* layoutFor(cairo_t* cr, const std::string& text, const Font& font) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const look::Face face = look::faceOf(font);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, face.family);
    pango_font_description_set_weight(description, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, face.pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}
}  // namespace

void drawText(cairo_t* cr, const std::string& text, const Rect& box, const TextStyle& style) {
    if (text.empty() || box.empty()) return;
    PangoLayout* layout = layoutFor(cr, text, style.font);
    if (style.wrap) {
        pango_layout_set_width(layout, box.w * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    double x = box.x, y = box.y;
    if (style.alignment == Alignment::Center) x = box.x + (box.w - logical.width) / 2.0;
    else if (style.alignment == Alignment::Right) x = box.x + box.w - logical.width;
    if (style.wrap && style.alignment != Alignment::Left) {
        // A wrapped text aligns line by line inside its width.
        pango_layout_set_alignment(layout, style.alignment == Alignment::Center ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
        x = box.x;
    }
    if (style.centreVertically) y = box.y + (box.h - logical.height) / 2.0;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    setColour(cr, style.colour);
    cairo_move_to(cr, static_cast<int>(x), static_cast<int>(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

TextExtent measureText(cairo_t* cr, const std::string& text, const Font& font) {
    PangoLayout* layout = layoutFor(cr, text.empty() ? std::string(" ") : text, font);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {text.empty() ? 0.0 : static_cast<double>(logical.width), static_cast<double>(logical.height)};
}

}  // namespace forms::wayland
