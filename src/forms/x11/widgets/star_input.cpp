#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/star_input.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <string>

#include "forms/x11/widgets/look.h"

namespace forms::x11 {
namespace {
// Characters (UTF-8 sequences) in the first `bytes` bytes of a text.
int charactersIn(const char* text, int bytes) {
    int count = 0;
    for (int i = 0; i < bytes && text[i]; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}
// Where FLTK sets a text box's text (the shared look's inset, at 96 dots an inch).
constexpr int kInsetAt96 = look::kTextBoxInset;
}  // namespace

bool isCopyOrCutKey(int key, int state) {
    const bool ctrl = (state & (FL_CTRL | FL_META)) != 0;
    const bool shift = (state & FL_SHIFT) != 0;
    // Ctrl+C and Ctrl+Insert copy; Ctrl+X and Shift+Delete cut; Ctrl+K and Ctrl+W cut into the
    // text box's yank buffer, which FLTK also puts on the clipboard.
    if (ctrl && (key == 'c' || key == 'x' || key == 'k' || key == 'w' || key == FL_Insert)) return true;
    return shift && !ctrl && key == FL_Delete;
}

// FLTK's secret type keeps the text itself out of every copy FLTK makes (an empty string) and
// never starts dragging the selection; the handler below keeps it from even taking the
// selections, which would tell other programs there is something to ask for.
StarInput::StarInput(int x, int y, int w, int h) : Fl_Input(x, y, w, h) { input_type(FL_SECRET_INPUT); }

int StarInput::handle(int event) {
    switch (event) {
        case FL_KEYBOARD:
        case FL_SHORTCUT:
            // Swallowed: the key does nothing here, and no other widget takes it as a shortcut.
            if (isCopyOrCutKey(Fl::event_key(), Fl::event_state())) return 1;
            break;
        case FL_RELEASE:
            // A drag or a double-click ends by offering the selection as PRIMARY; only the
            // middle button's paste is kept.
            if (Fl::event_button() != FL_MIDDLE_MOUSE) return 1;
            break;
        default:
            break;
    }
    return Fl_Input::handle(event);
}

void StarInput::draw() {
    const Fl_Boxtype b = box();
    draw_box(b, color());
    const int X = x() + Fl::box_dx(b), Y = y() + Fl::box_dy(b);
    const int W = w() - Fl::box_dw(b), H = h() - Fl::box_dh(b);

    const char* text = value();
    const int length = charactersIn(text, size());
    const int cursorAt = charactersIn(text, position());
    const int markAt = charactersIn(text, mark());
    const std::string stars(static_cast<std::size_t>(length), '*');
    fl_font(textfont(), textsize());
    const double star = fl_width('*');
    const int cursorX = static_cast<int>(star * cursorAt);
    const int inset = scaled(kInsetAt96);
    // Keep the cursor in view when the stars run past the box.
    const int scroll = cursorX > W - 2 * inset ? cursorX - (W - 2 * inset) : 0;
    const int baseline = Y + (H - fl_height()) / 2 + fl_height() - fl_descent();

    fl_push_clip(X, Y, W, H);
    const bool focused = Fl::focus() == this;
    if (focused && markAt != cursorAt) {
        const int from = static_cast<int>(star * (markAt < cursorAt ? markAt : cursorAt));
        const int to = static_cast<int>(star * (markAt < cursorAt ? cursorAt : markAt));
        fl_color(selection_color());
        fl_rectf(X + inset - scroll + from, Y + 1, to - from, H - 2);
    }
    fl_color(active_r() ? textcolor() : fl_inactive(textcolor()));
    fl_draw(stars.c_str(), X + inset - scroll, baseline);
    if (focused && markAt == cursorAt && active_r()) {
        fl_color(cursor_color());
        fl_yxline(X + inset - scroll + cursorX, Y + 2, Y + H - 3);
    }
    fl_pop_clip();
}

}  // namespace forms::x11
