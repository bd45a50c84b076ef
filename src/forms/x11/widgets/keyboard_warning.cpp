/*
 * Creates the warning line, hidden, and measures the size it needs in its own font so that the
 * caller can place and show it where the password box stands.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/keyboard_warning.h"

#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "forms/x11/widgets/look.h"

namespace forms::x11 {
namespace {
constexpr int kPadding = 8;
constexpr double kPoints = 12;
}  // namespace

Fl_Widget* makeKeyboardWarning() {
    auto* line = new Fl_Box(0, 0, 1, 1, kKeyboardWarning);
    line->box(FL_FLAT_BOX);
    // Splits the packed 0xRRGGBB constant into its three channels.
    line->color(fl_rgb_color((kKeyboardWarningRgb >> 16) & 0xFF, (kKeyboardWarningRgb >> 8) & 0xFF,
                             kKeyboardWarningRgb & 0xFF));
    line->labelcolor(FL_BLACK);
    // Bold 12 points in the empty family name, turned into FLTK pixels at the screen's density by
    // toFltkFont.
    const FltkFont font = toFltkFont(Font{"", kPoints, true});
    line->labelfont(font.face);
    line->labelsize(font.size);
    line->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_CLIP);
    line->hide();
    return line;
}

KeyboardWarningSize keyboardWarningSize(Fl_Widget& warning, int minHeight) {
    // fl_width and fl_height measure in the current font, so this line must come first.
    fl_font(warning.labelfont(), warning.labelsize());
    const int width = static_cast<int>(fl_width(kKeyboardWarning)) + 2 * scaled(kPadding);
    const int height = std::max(minHeight, fl_height() + scaled(kPadding));
    return {width, height};
}

}  // namespace forms::x11
