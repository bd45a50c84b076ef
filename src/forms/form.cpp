/*
 * Holds a form's properties for handler code. Each public accessor first calls touch, so reading
 * or writing any property of an unloaded form loads it through the engine, which runs
 * resetToDesign and then Form_Load. Setters store the value and report it through
 * engine_.formChanged except in design. Geometry is derived from the window state and the
 * backend's frame size, and property gives the same values as text without loading the form.
 */
#include "forms/form.h"

#include "forms/engine.h"
#include "forms/text.h"

namespace forms {

Form::Form(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

void Form::touch() {
    // No implicit load after the end, so a handler running while the program ends cannot bring a
    // form back.
    if (state_ == State::Unloaded && !engine_.ended()) engine_.load(*this);
}

// Each field returns to its default before design runs, so a form unloaded and loaded again starts
// from its design, not from the values it last had; controls are reset first so design can set
// them.
void Form::resetToDesign() {
    visible_ = false;
    windowState_ = vbNormal;
    tag_.clear();
    caption_.clear();
    left_ = top_ = 0;
    clientWidth_ = clientHeight_ = 0;
    borderStyle_ = BorderStyle::None;
    startUpPosition_ = StartUpPosition::Manual;
    showInTaskbar_ = true;
    moveable_ = true;
    backColor_.reset();
    icon_ = Picture::None;
    picture_ = Picture::None;
    activeControl_ = nullptr;
    for (Control* c : controls_) c->resetToDesign();
    design();
}

bool Form::Visible() { touch(); return visible_; }

void Form::setVisible(bool v) {
    touch();
    // Show also queues activation in the engine, and hiding a hidden form still clears a pending
    // request.
    if (v) engine_.show(*this);
    else engine_.hide(*this);
}

int Form::WindowState() { touch(); return windowState_; }

void Form::setWindowState(int state) {
    touch();
    // Setting the current state again reports nothing.
    if (state == windowState_) return;
    windowState_ = state;
    if (!designing()) engine_.formChanged(*this, FormProp::WindowState);
}

std::string Form::Tag() { touch(); return tag_; }
void Form::setTag(std::string v) {
    touch();
    tag_ = std::move(v);
    if (!designing()) engine_.formChanged(*this, FormProp::Tag);
}

std::string Form::Caption() { touch(); return caption_; }
void Form::setCaption(std::string v) {
    touch();
    caption_ = std::move(v);
    if (!designing()) engine_.formChanged(*this, FormProp::Caption);
}

double Form::Left() { touch(); return left(); }
double Form::Top() { touch(); return top(); }
double Form::Width() { touch(); return width(); }
double Form::Height() { touch(); return height(); }
double Form::ScaleWidth() { touch(); return scaleWidth(); }
double Form::ScaleHeight() { touch(); return scaleHeight(); }

void Form::setLeft(double v) {
    touch();
    left_ = v;
    if (!designing()) engine_.formChanged(*this, FormProp::Geometry);
}

void Form::setTop(double v) {
    touch();
    top_ = v;
    if (!designing()) engine_.formChanged(*this, FormProp::Geometry);
}

std::uintptr_t Form::hWnd() { touch(); return handle_; }

void Form::PopupMenu(Menu& menu) {
    touch();
    engine_.popupMenu(*this, menu);
}

// A maximised window covers the screen; otherwise the client area is the design size
// and the outer size adds the frame of the border style.
double Form::left() const { return windowState_ == vbMaximized ? 0 : left_; }
double Form::top() const { return windowState_ == vbMaximized ? 0 : top_; }

double Form::scaleWidth() const {
    return windowState_ == vbMaximized ? engine_.screenWidth() : clientWidth_;
}
double Form::scaleHeight() const {
    return windowState_ == vbMaximized ? engine_.screenHeight() : clientHeight_;
}

// A 4800-twip client and a 120-twip frame for the border style give a Width of 4920; maximised,
// the width is the screen width whatever the border.
double Form::width() const {
    if (windowState_ == vbMaximized) return engine_.screenWidth();
    return clientWidth_ + engine_.backend().frameExtra(borderStyle_).width;
}
double Form::height() const {
    if (windowState_ == vbMaximized) return engine_.screenHeight();
    return clientHeight_ + engine_.backend().frameExtra(borderStyle_).height;
}

Control* Form::findControl(std::string_view name) const {
    for (Control* c : controls_)
        if (c->name() == name) return c;
    return nullptr;
}

// Reads the fields without touch, so inspecting an unloaded form does not load it. Names must
// match exactly, and an unknown name gives nullopt.
std::optional<std::string> Form::property(std::string_view name) const {
    if (name == "Visible") return FormatBool(visible_);
    if (name == "WindowState") return std::to_string(windowState_);
    if (name == "Tag") return tag_;
    if (name == "Caption") return caption_;
    if (name == "Left") return FormatNumber(left());
    if (name == "Top") return FormatNumber(top());
    if (name == "Width") return FormatNumber(width());
    if (name == "Height") return FormatNumber(height());
    if (name == "ScaleWidth") return FormatNumber(scaleWidth());
    if (name == "ScaleHeight") return FormatNumber(scaleHeight());
    return std::nullopt;
}

}  // namespace forms
