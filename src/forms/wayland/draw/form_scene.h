#pragma once
// A form drawn as the x11 backend shows it (the shared look, forms/look.h): its ground, its
// labels, text boxes and buttons, where its controls lie in twips. The form keeps to the middle
// of the surface it is shown on; one larger than the surface (laid out for another output, or
// for this one before it shrank) is drawn smaller to fit, whole. The scene keeps where it last
// drew each control, so that a change costs the old place and the new one, not the whole
// surface.
#include <cstddef>
#include <map>

#include "forms/form.h"
#include "forms/wayland/draw/scene.h"

namespace forms::wayland {

// What the backend adds to the model: the button held down by the pointer, and where the
// cursor stands in the focused text box (in characters).
struct FormMarks {
    const Control* pressed = nullptr;
    std::size_t cursor = 0;
};

// Where a control lies on the form in pixels (what it covers, a caption's margins included).
Rect controlArea(const Control& control);

class FormScene final : public Scene {
public:
    FormScene(const Form& form, const FormMarks& marks) : form_(form), marks_(marks) {}

    const Form& form() const { return form_; }
    // The form in the surface's middle, drawn smaller where it does not fit.
    void sized(PixelSize size) override;
    double originX() const { return originX_; }
    double originY() const { return originY_; }
    double zoom() const { return zoom_; }
    // A surface point as a point of the form.
    double formX(double x) const { return (x - originX_) / zoom_; }
    double formY(double y) const { return (y - originY_) / zoom_; }

    // Where the control lies on the surface now (empty when it is hidden).
    Rect areaOf(const Control& control) const;
    // The topmost visible, enabled control at a surface point; null: the form itself.
    Control* controlAt(double x, double y) const;
    // What has to be drawn again after the control changed: where it was, and where it is.
    Rect changed(const Control& control);
    // Forgets where controls were drawn (the whole surface is drawn again).
    void forgetPlaces() { drawn_.clear(); }

    void paint(cairo_t* cr, const Rect& area, PixelSize size) override;
    std::uint32_t groundColour() const override;

private:
    void paintControl(cairo_t* cr, const Control& control, const Rect& where);
    // Where the control lies on the form (empty when it is not drawn).
    Rect formArea(const Control& control) const;

    const Form& form_;
    const FormMarks& marks_;
    double originX_ = 0, originY_ = 0;
    double zoom_ = 1;
    std::map<const Control*, Rect> drawn_;
};

// The other outputs: the form's ground colour and nothing else.
class GroundScene final : public Scene {
public:
    explicit GroundScene(const Form& form) : form_(form) {}
    void paint(cairo_t* cr, const Rect& area, PixelSize size) override;
    std::optional<std::uint32_t> solidColour() const override;
    std::uint32_t groundColour() const override;

private:
    const Form& form_;
};

}  // namespace forms::wayland
