/*
 * Implements the control model. Every public read calls touch(), which loads the owning form, and
 * every setter stores its value and then calls changed(), which passes the Prop to the engine only
 * while the form is loaded and not designing. Handlers such as Change and Click run only when
 * eventsLive() holds, so values set during design or after the engine has ended fire nothing. Each
 * subclass's resetToDesign chains to its base, and each property() answers its own names before
 * falling back to the base.
 */
#include "forms/control.h"

#include <algorithm>

#include "forms/engine.h"
#include "forms/form.h"
#include "forms/text.h"

namespace forms {

Control::Control(Form& parent, std::string name, ControlKind kind)
    : parent_(parent), name_(std::move(name)), kind_(kind) {
    // The control is registered with its form as soon as it is constructed, so the form's
    // controls() lists it from then on.
    parent_.registerControl(*this);
}

Engine& Control::engine() const { return parent_.engine(); }

void Control::touch() { parent_.touch(); }

// Unlike changed(), this also checks that the engine has not ended, so the backend can still be
// told of changes when events no longer run.
bool Control::eventsLive() const { return parent_.loaded() && !parent_.designing() && !engine().ended(); }

void Control::changed(Prop what) {
    if (parent_.loaded() && !parent_.designing()) engine().controlChanged(*this, what);
}

bool Control::reachable() const { return engine().canReceiveInput(*this); }

double Control::Left() { touch(); return left_; }
double Control::Top() { touch(); return top_; }
double Control::Width() { touch(); return width_; }
double Control::Height() { touch(); return height_; }

// The geometry setters call changed even when the value is the same. Visible, Enabled and the
// value setters return early on an equal value.
void Control::setLeft(double v) { touch(); left_ = v; changed(Prop::Geometry); }
void Control::setTop(double v) { touch(); top_ = v; changed(Prop::Geometry); }
void Control::setWidth(double v) { touch(); width_ = v; changed(Prop::Geometry); }
void Control::setHeight(double v) { touch(); height_ = v; changed(Prop::Geometry); }

void Control::move(double left, double top, double width, double height) {
    touch();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    changed(Prop::Geometry);
}

bool Control::Visible() { touch(); return visible_; }
void Control::setVisible(bool v) {
    touch();
    if (visible_ == v) return;
    visible_ = v;
    changed(Prop::Visible);
}

bool Control::Enabled() { touch(); return enabled_; }
void Control::setEnabled(bool v) {
    touch();
    if (enabled_ == v) return;
    enabled_ = v;
    changed(Prop::Enabled);
}

std::string Control::Tag() { touch(); return tag_; }
void Control::setTag(std::string v) { touch(); tag_ = std::move(v); changed(Prop::Tag); }

void Control::SetFocus() {
    touch();
    engine().setFocus(*this);
}

void Control::setFont(Font f) { font_ = std::move(f); changed(Prop::Style); }
void Control::setForeColor(Colour c) { foreColor_ = c; changed(Prop::Style); }
void Control::setBackColor(Colour c) { backColor_ = c; changed(Prop::Style); }

// Neither touch() nor changed() is called here, so a reset neither loads the form nor reaches the
// backend. tabStop_ follows focusable(), so a Label ends up false even though the member starts
// true.
void Control::resetToDesign() {
    left_ = top_ = width_ = height_ = 0;
    visible_ = true;
    enabled_ = true;
    tag_.clear();
    tabIndex_ = 0;
    tabStop_ = focusable();
    toolTip_.clear();
    font_ = Font{};
    foreColor_.reset();
    backColor_.reset();
}

// Numbers go through FormatNumber and booleans through FormatBool. An unknown name gives nullopt,
// which lets subclasses chain to this method.
std::optional<std::string> Control::property(std::string_view name) const {
    if (name == "Left") return FormatNumber(left_);
    if (name == "Top") return FormatNumber(top_);
    if (name == "Width") return FormatNumber(width_);
    if (name == "Height") return FormatNumber(height_);
    if (name == "Visible") return FormatBool(visible_);
    if (name == "Enabled") return FormatBool(enabled_);
    if (name == "Tag") return tag_;
    return std::nullopt;
}

// --- TextBox

const std::string& TextBox::Text() { touch(); return text_; }

TextBox::~TextBox() { WipeText(text_); }

void TextBox::setText(std::string v) {
    touch();
    // An equal text is not stored, but the argument still holds a copy of it, so it is wiped
    // before it is destroyed.
    if (v == text_) {
        WipeText(v);
        return;
    }
    // The old text's bytes, in a buffer freed or kept for the new one, and the new text's in
    // the argument it came in (a short one is copied out of it, not moved) go.
    WipeText(text_);
    text_ = std::move(v);
    WipeText(v);
    changed(Prop::Text);
    // Change runs after the backend has been told, so a handler reading the text sees the new
    // value.
    if (eventsLive() && Change) Change();
}

void TextBox::edit(TextEdit& edit) {
    touch();
    // The edit works on text_ itself. When apply reports no change, neither the backend nor Change
    // hears of it.
    if (!edit.apply(text_)) return;
    changed(Prop::Text);
    if (eventsLive() && Change) Change();
}

void TextBox::resetToDesign() {
    Control::resetToDesign();
    // The base reset leaves the text alone, so it is wiped here along with the password character.
    WipeText(text_);
    passwordChar_ = 0;
}

std::optional<std::string> TextBox::property(std::string_view name) const {
    if (name == "Text") return text_;
    return Control::property(name);
}

// --- captions

std::string CaptionedControl::Caption() { touch(); return caption_; }

void CaptionedControl::setCaption(std::string v) {
    touch();
    if (v == caption_) return;
    caption_ = std::move(v);
    changed(Prop::Caption);
}

void CaptionedControl::resetToDesign() {
    Control::resetToDesign();
    caption_.clear();
}

std::optional<std::string> CaptionedControl::property(std::string_view name) const {
    if (name == "Caption") return caption_;
    return Control::property(name);
}

void Label::resetToDesign() {
    CaptionedControl::resetToDesign();
    alignment_ = Alignment::Left;
    opaque_ = true;
}

// --- CheckBox

int CheckBox::Value() { touch(); return value_; }

void CheckBox::setValue(int v) {
    touch();
    // Any int is accepted. Click runs on every change, including one made by code, while events
    // are live.
    if (v == value_) return;
    value_ = v;
    changed(Prop::Value);
    if (eventsLive() && Click) Click();
}

void CheckBox::resetToDesign() {
    CaptionedControl::resetToDesign();
    value_ = 0;
}

std::optional<std::string> CheckBox::property(std::string_view name) const {
    if (name == "Value") return std::to_string(value_);
    return CaptionedControl::property(name);
}

// --- OptionButton

bool OptionButton::Value() { touch(); return value_; }

void OptionButton::setValue(bool v) {
    touch();
    if (v) {
        // runClick is true only when this button was not already selected. Re-selecting a selected
        // button clears any others without a Click. setValue(false) clears only this button and
        // can leave the group with no button selected.
        select(!value_);
    } else if (value_) {
        value_ = false;
        changed(Prop::Value);
    }
}

void OptionButton::select(bool runClick) {
    // The group is every OptionButton on the parent form, found by dynamic_cast among all its
    // controls.
    for (Control* c : parent().controls()) {
        auto* other = dynamic_cast<OptionButton*>(c);
        if (other && other != this && other->value_) {
            other->value_ = false;
            other->changed(Prop::Value);
        }
    }
    if (!value_) {
        value_ = true;
        changed(Prop::Value);
    }
    if (runClick && eventsLive() && Click) Click();
}

void OptionButton::resetToDesign() {
    CaptionedControl::resetToDesign();
    value_ = false;
}

std::optional<std::string> OptionButton::property(std::string_view name) const {
    if (name == "Value") return FormatBool(value_);
    return CaptionedControl::property(name);
}

// --- HScrollBar

int HScrollBar::Value() { touch(); return value_; }

void HScrollBar::setValue(int v) {
    touch();
    // The bounds are ordered before clamping, so a reversed range still works: with Min 10, Max 0
    // and v 15, the value becomes 10. setRange does not re-clamp the stored value.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (v == value_) return;
    value_ = v;
    changed(Prop::Value);
    if (eventsLive() && Change) Change();
}

void HScrollBar::setRange(int min, int max, int smallChange, int largeChange) {
    min_ = min;
    max_ = max;
    smallChange_ = smallChange;
    largeChange_ = largeChange;
    changed(Prop::Range);
}

void HScrollBar::resetToDesign() {
    Control::resetToDesign();
    value_ = 0;
    min_ = 0;
    max_ = 32767;
    smallChange_ = 1;
    largeChange_ = 1;
}

std::optional<std::string> HScrollBar::property(std::string_view name) const {
    if (name == "Value") return std::to_string(value_);
    if (name == "Min") return std::to_string(min_);
    if (name == "Max") return std::to_string(max_);
    if (name == "SmallChange") return std::to_string(smallChange_);
    if (name == "LargeChange") return std::to_string(largeChange_);
    return Control::property(name);
}

// --- Image

void Image::resetToDesign() {
    Control::resetToDesign();
    picture_ = Picture::None;
    stretch_ = false;
}

// --- Timer

Timer::Timer(Form& parent, std::string name) : Control(parent, std::move(name), ControlKind::Timer) {}

int Timer::Interval() { touch(); return interval_; }

void Timer::setInterval(int ms) {
    touch();
    // A negative interval is stored as 0.
    interval_ = std::max(0, ms);
    changed(Prop::Interval);
}

void Timer::resetToDesign() {
    Control::resetToDesign();
    interval_ = 0;
}

std::optional<std::string> Timer::property(std::string_view name) const {
    if (name == "Interval") return std::to_string(interval_);
    // A Timer answers only Interval, Enabled and Tag. Geometry and Visible give nullopt even
    // though they are stored.
    if (name == "Enabled" || name == "Tag") return Control::property(name);
    return std::nullopt;
}

// --- Menu

bool Menu::Checked() { touch(); return checked_; }

void Menu::setChecked(bool v) {
    touch();
    if (v == checked_) return;
    checked_ = v;
    changed(Prop::Checked);
}

void Menu::resetToDesign() {
    CaptionedControl::resetToDesign();
    checked_ = false;
}

std::optional<std::string> Menu::property(std::string_view name) const {
    if (name == "Checked") return FormatBool(checked_);
    // The raw caption() is used because this is a const read that must not load the form.
    if (name == "Caption") return caption();
    if (name == "Visible" || name == "Enabled" || name == "Tag") return Control::property(name);
    return std::nullopt;
}

}  // namespace forms
