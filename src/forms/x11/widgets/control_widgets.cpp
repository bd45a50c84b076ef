/*
 * Builds the FLTK widget for a form control and keeps it in step with that control. makeWidget
 * picks a widget class by the control's kind; for the kinds that take input it wraps that class in
 * Linked, which reports focus and changes to the owning FormWindow. mirrorControl then copies
 * geometry, visibility, enablement, tooltip, font, colours and the kind's own state into the
 * widget. Most properties are written only when they differ, so that text the user typed is not
 * overwritten. Labels and images get a plain box that reports nothing.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/control_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>

#include <cstring>

#include "forms/x11/widgets/app_icon.h"
#include "forms/x11/form_window.h"
#include "forms/x11/shared/lock_limits.h"
#include "forms/x11/widgets/look.h"
#include "forms/x11/widgets/star_input.h"

namespace forms::x11 {
namespace {

// A widget that knows its control and tells its window when the user gives it the focus
// or changes it; the runtime then decides what the change means.
template <class W>
class Linked : public W {
public:
    // Made at 1 x 1 at the origin; mirrorControl gives the real place and size. FLTK callbacks are
    // plain functions, so a static member is installed and finds the object again from the widget.
    Linked(FormWindow& owner, Control& control) : W(0, 0, 1, 1), owner_(owner), control_(control) {
        this->callback(&Linked::onCallback);
    }
    int handle(int event) override {
        // The base class handles the event first, and focus is reported only when it accepted
        // FL_FOCUS, so a widget that refuses the focus tells the window nothing.
        const int used = W::handle(event);
        if (event == FL_FOCUS && used) owner_.onWidgetFocus(control_);
        return used;
    }

private:
    static void onCallback(Fl_Widget* w, void*) {
        // The cast holds because this callback is only installed by Linked's own constructor on
        // itself.
        auto* self = static_cast<Linked*>(w);
        self->owner_.onWidgetInput(self->control_, *self);
    }
    // Held by reference: the window and the control must outlive the widget.
    FormWindow& owner_;
    Control& control_;
};

constexpr int kLabelInset = look::kCaptionInset;
// Top-aligned, wrapped and clipped inside the box; labelAlign adds the horizontal side.
constexpr Fl_Align kLabelAlign = FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_WRAP | FL_ALIGN_TOP;

// Center adds no side flag because FLTK centres by default; Left, and any value outside the enum,
// falls through to left alignment.
Fl_Align labelAlign(Alignment a) {
    switch (a) {
        case Alignment::Right: return kLabelAlign | FL_ALIGN_RIGHT;
        case Alignment::Center: return kLabelAlign;
        case Alignment::Left: break;
    }
    return kLabelAlign | FL_ALIGN_LEFT;
}

void setCaption(Fl_Widget& w, const std::string& caption) {
    const std::string text = labelText(caption);
    // Compares the escaped text with the current label, so copy_label runs only on a change; a
    // widget with no label yet always gets one.
    if (!w.label() || text != w.label()) w.copy_label(text.c_str());
}

}  // namespace

// Returns a new widget, or nullptr for timers and menus, which show nothing.
Fl_Widget* makeWidget(Control& control, FormWindow& owner) {
    switch (control.kind()) {
        case ControlKind::TextBox: {
            const auto& box = static_cast<const TextBox&>(control);
            // Any nonzero PasswordChar chooses StarInput, whatever character it is.
            Fl_Input* input = box.PasswordChar() != 0
                                  ? static_cast<Fl_Input*>(new Linked<StarInput>(owner, control))
                                  : static_cast<Fl_Input*>(new Linked<Fl_Input>(owner, control));
            // Every keystroke is one change of the text.
            input->when(FL_WHEN_CHANGED);
            // As long as the longest lock's password (the toolkit's own default stops at 32767
            // characters, and a lock with a longer one could never be ended by typing it).
            input->maximum_size(static_cast<int>(kMaxLockText));
            return input;
        }
        case ControlKind::CommandButton: return new Linked<Fl_Button>(owner, control);
        case ControlKind::CheckBox: return new Linked<Fl_Check_Button>(owner, control);
        case ControlKind::OptionButton: return new Linked<Fl_Round_Button>(owner, control);
        case ControlKind::HScrollBar: {
            auto* bar = new Linked<Fl_Scrollbar>(owner, control);
            bar->type(FL_HORIZONTAL);
            return bar;
        }
        case ControlKind::Label:
        // Not Linked: a box takes no input, so there is nothing to report.
        case ControlKind::Image: return new Fl_Box(0, 0, 1, 1);
        case ControlKind::Timer:
        case ControlKind::Menu: break;
    }
    return nullptr;
}

void mirrorControl(const Control& control, Fl_Widget& w) {
    // Control geometry is in twips: at 96 dots an inch, 1440 twips become 96 pixels.
    int x = toPixels(control.left());
    const int y = toPixels(control.top());
    int width = toPixels(control.width());
    const int height = toPixels(control.height());
    if (control.kind() == ControlKind::Label) {
        // FLTK sets a label's text 3 pixels in from each side; the form's text starts at its edge.
        x -= scaled(kLabelInset);
        width += 2 * scaled(kLabelInset);
    }
    if (w.x() != x || w.y() != y || w.w() != width || w.h() != height) {
        // A label moving over its form leaves the old place to be painted again.
        if (Fl_Window* win = w.window()) win->damage(FL_DAMAGE_ALL, w.x(), w.y(), w.w(), w.h());
        w.resize(x, y, width, height);
    }
    // visible() and active() return ints, so they are compared as booleans, and show/hide or
    // activate/deactivate run only on a change.
    if (control.visible() != (w.visible() != 0)) {
        if (control.visible()) w.show();
        else w.hide();
    }
    if (control.enabled() != (w.active() != 0)) {
        if (control.enabled()) w.activate();
        else w.deactivate();
    }
    // An empty tooltip clears the widget's; otherwise it is copied only when the text differs.
    if (control.ToolTipText().empty()) w.tooltip(nullptr);
    else if (!w.tooltip() || control.ToolTipText() != w.tooltip()) w.copy_tooltip(control.ToolTipText().c_str());

    // Font and fore colour go to every kind's label; a text box also gets them for its text below.
    const FltkFont font = toFltkFont(control.font());
    w.labelfont(font.face);
    w.labelsize(font.size);
    w.labelcolor(toFltkColour(control.ForeColor(), FL_FOREGROUND_COLOR));

    switch (control.kind()) {
        case ControlKind::TextBox: {
            auto& input = static_cast<Fl_Input&>(w);
            const auto& box = static_cast<const TextBox&>(control);
            input.textfont(font.face);
            input.textsize(font.size);
            input.textcolor(toFltkColour(control.ForeColor(), FL_FOREGROUND_COLOR));
            // When the control leaves BackColor to the system, FLTK's field colour is used.
            input.color(toFltkColour(control.BackColor(), FL_BACKGROUND2_COLOR));
            // Only a change from code reaches the widget; typing already put the text there.
            if (box.text() != input.value()) input.value(box.text().c_str());
            break;
        }
        case ControlKind::CommandButton:
            setCaption(w, static_cast<const CaptionedControl&>(control).caption());
            w.color(toFltkColour(control.BackColor(), FL_BACKGROUND_COLOR));
            break;
        case ControlKind::CheckBox: {
            setCaption(w, static_cast<const CaptionedControl&>(control).caption());
            w.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
            // Only the value 1 shows a check; any other value, 2 for instance, shows it unchecked.
            static_cast<Fl_Button&>(w).value(static_cast<const CheckBox&>(control).value() == 1 ? 1 : 0);
            break;
        }
        case ControlKind::OptionButton:
            setCaption(w, static_cast<const CaptionedControl&>(control).caption());
            w.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
            static_cast<Fl_Button&>(w).value(static_cast<const OptionButton&>(control).value() ? 1 : 0);
            break;
        case ControlKind::HScrollBar: {
            auto& bar = static_cast<Fl_Scrollbar&>(w);
            const auto& s = static_cast<const HScrollBar&>(control);
            bar.bounds(s.Min(), s.Max());
            bar.linesize(s.SmallChange());
            // The slider's share of the trough is LargeChange over the whole range plus one page:
            // Min 0, Max 100, LargeChange 10 gives 10 / 110, about 0.09. A span of zero or less
            // falls back to 0.1.
            const int span = s.Max() - s.Min() + s.LargeChange();
            bar.slider_size(span > 0 ? static_cast<float>(s.LargeChange()) / static_cast<float>(span) : 0.1f);
            bar.value(s.value());
            break;
        }
        case ControlKind::Label: {
            const auto& label = static_cast<const Label&>(control);
            setCaption(w, label.caption());
            // An opaque label fills its box with BackColor; otherwise the form shows through
            // behind the text.
            w.box(label.opaque() ? FL_FLAT_BOX : FL_NO_BOX);
            w.color(toFltkColour(control.BackColor(), FL_BACKGROUND_COLOR));
            w.align(labelAlign(label.alignment()));
            break;
        }
        case ControlKind::Image: {
            const auto& image = static_cast<const Image&>(control);
            w.box(FL_NO_BOX);
            w.align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_CLIP);
            if (image.picture() == Picture::AppIcon) {
                // Stretching uses this widget's pixel size worked out above; the scaled cache
                // holds one size, so it follows the last image asked for.
                Fl_Image* picture = image.stretch() ? appIconScaled(width, height) : appIcon32();
                // The image is set only when the pointer changes.
                if (w.image() != picture) w.image(picture);
            } else {
                w.image(nullptr);
            }
            break;
        }
        case ControlKind::Timer:
        case ControlKind::Menu: break;
    }
    // Redrawn on every call, whatever changed.
    w.redraw();
}

}  // namespace forms::x11
