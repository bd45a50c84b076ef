/*
 * Builds a fixed-size modal window sized to its wrapped text and one OK button, centred on the
 * given area. The caller shows it and waits until OK or Enter hides it.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "forms/x11/widgets/look.h"

namespace forms::x11 {
namespace {
constexpr int kMargin = 12;
constexpr int kButtonW = 75, kButtonH = 23;
constexpr int kMaxTextW = 480;
constexpr Fl_Fontsize kTextSize = 12;

// Hides the window holding the button; the caller's wait ends when the box is no longer shown.
void onOk(Fl_Widget* w, void*) { w->window()->hide(); }
}  // namespace

MessageBoxWindow::MessageBoxWindow(const std::string& title, const std::string& text, int areaX, int areaY,
                                   int areaW, int areaH)
    : Fl_Double_Window(1, 1), title_(title), text_(labelText(text)) {
    // Its sizes are pixels at 96 dots an inch, drawn at the screen's.
    const int margin = scaled(kMargin), buttonW = scaled(kButtonW), buttonH = scaled(kButtonH);
    const int maxTextW = scaled(kMaxTextW);
    const auto textSize = static_cast<Fl_Fontsize>(scaled(kTextSize));
    fl_font(FL_HELVETICA, textSize);
    int textW = maxTextW, textH = 0;
    // With textW preset, fl_measure wraps at that width and returns the height; the min keeps a
    // single word longer than the limit from widening the box.
    fl_measure(text_.c_str(), textW, textH, 0);
    textW = std::min(textW, maxTextW);
    // At least wide enough for the button with room around it: at 96 dots an inch, 75 + 24 + 60 =
    // 159 pixels.
    const int w = std::max(textW + 2 * margin, buttonW + 2 * margin + scaled(60));
    const int h = margin + textH + margin + buttonH + margin;
    size(w, h);
    // Centred: an area 1920 wide at x 0 and a box 300 wide put the box at x 810.
    position(areaX + (areaW - w) / 2, areaY + (areaH - h) / 2);
    label(title_.c_str());

    auto* box = new Fl_Box(margin, margin, w - 2 * margin, textH);
    box->label(text_.c_str());
    box->labelsize(textSize);
    box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
    auto* ok = new Fl_Button((w - buttonW) / 2, h - margin - buttonH, buttonW, buttonH, "OK");
    ok->shortcut(FL_Enter);
    ok->labelsize(textSize);
    ok->callback(onOk);
    end();
    set_modal();
    // Equal minimum and maximum sizes keep the box from being resized.
    size_range(w, h, w, h);
}

}  // namespace forms::x11
