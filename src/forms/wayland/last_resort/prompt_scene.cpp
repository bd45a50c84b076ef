#include "forms/wayland/last_resort/prompt_scene.h"

#include <cairo.h>

#include <algorithm>

#include "forms/posix/guard/guard_prompt_text.h"

namespace forms::wayland {
namespace {
using forms::guard::kPromptAskLine;
using forms::guard::kPromptWaitLine;
using forms::guard::kPromptWrongLine;
constexpr double kFontSize = 18;
constexpr int kBoxWidth = 320;
constexpr int kBoxHeight = 32;
constexpr int kMarkStep = 14;

void rgb(cairo_t* cr, unsigned colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, (colour & 0xff) / 255.0);
}

// A line of text centred on x, its baseline at y.
void centred(cairo_t* cr, const char* text, double x, double y) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    cairo_move_to(cr, x - extents.x_advance / 2, y);
    cairo_show_text(cr, text);
}
}  // namespace

void PromptScene::paint(cairo_t* cr, const Rect&, PixelSize size) {
    rgb(cr, kGround);
    cairo_paint(cr);
    const double cx = size.width / 2.0;
    const double cy = size.height / 2.0;
    // The built-in face ("@cairo:"): no font configuration is read.
    cairo_select_font_face(cr, "@cairo:sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    rgb(cr, 0xffffff);
    centred(cr, kPromptAskLine, cx, cy - kBoxHeight);

    const double left = cx - kBoxWidth / 2.0, top = cy - kBoxHeight / 2.0;
    cairo_rectangle(cr, left, top, kBoxWidth, kBoxHeight);
    cairo_fill(cr);
    // A mark per character, as many as the box holds: the count goes on, the marks do not.
    const std::size_t most = (kBoxWidth - kMarkStep) / kMarkStep;
    const std::size_t marks = std::min(state_.marks, most);
    rgb(cr, 0x000000);
    for (std::size_t i = 0; i < marks; ++i) {
        cairo_arc(cr, left + kMarkStep * (static_cast<double>(i) + 1), cy, 4, 0, 6.2832);
        cairo_fill(cr);
    }

    rgb(cr, 0xffffff);
    if (state_.status == PromptState::Status::Waiting) centred(cr, kPromptWaitLine, cx, cy + kBoxHeight * 1.5);
    if (state_.status == PromptState::Status::Wrong) centred(cr, kPromptWrongLine, cx, cy + kBoxHeight * 1.5);
}

}  // namespace forms::wayland
