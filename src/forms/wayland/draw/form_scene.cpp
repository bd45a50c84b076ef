/*
 * Lays out a form on a lock surface and paints it. sized picks a zoom and an origin that centre
 * the form. areaOf maps a control's form-pixel rectangle to surface pixels through them, and
 * controlAt maps a surface point back to find a control. paint fills the damaged area with the
 * ground, then draws each control that meets it under the same translate and scale. paint and
 * changed both record each control's surface rectangle in drawn_, so changed can return the old
 * place united with the new. Before sized is called, the zoom is 1 and the origin 0. GroundScene
 * only fills with the ground colour.
 */
#include "forms/wayland/draw/form_scene.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "forms/look.h"
#include "forms/text.h"
#include "forms/wayland/draw/paint_parts.h"
#include "forms/wayland/input/text_line.h"
#include "forms/wayland/lock/form_output.h"

namespace forms::wayland {
namespace {
using look::toPixels;

// The kinds a lock screen is made of; the others (check boxes, scroll bars, pictures) belong
// to the ordinary forms, which this backend never draws.
bool drawn(ControlKind kind) {
    // Any other kind gets an empty formArea, so it is neither painted nor hit by controlAt.
    return kind == ControlKind::Label || kind == ControlKind::TextBox || kind == ControlKind::CommandButton;
}

// Counts the text in the same unit as marks_.cursor, which byteOffset later turns into a byte
// position.
std::size_t characters(const std::string& text) { return static_cast<std::size_t>(Len(text)); }
}  // namespace

Rect controlArea(const Control& control) {
    // The model's twips become form pixels here; the zoom is applied later, in areaOf or by
    // paint's transform.
    Rect r{toPixels(control.left()), toPixels(control.top()), toPixels(control.width()), toPixels(control.height())};
    // A caption is set in from its label's sides; the label's ground reaches past them.
    if (control.kind() == ControlKind::Label) {
        // With an inset of 2, a label at x 100 and 50 wide covers 98 to 152, so its ground reaches
        // past the caption on both sides.
        r.x -= look::kCaptionInset;
        r.w += 2 * look::kCaptionInset;
    }
    return r;
}

void FormScene::sized(PixelSize size) {
    const int width = toPixels(form_.scaleWidth()), height = toPixels(form_.scaleHeight());
    zoom_ = fitZoom(size.width, size.height, width, height);
    // Centring uses the zoomed width: a 1920-wide surface, an 800-wide form and zoom 1 give
    // originX 560.
    originX_ = (size.width - width * zoom_) / 2;
    originY_ = (size.height - height * zoom_) / 2;
}

Rect FormScene::formArea(const Control& control) const {
    if (!control.visible() || !drawn(control.kind())) return {};
    return controlArea(control);
}

Rect FormScene::areaOf(const Control& control) const {
    const Rect r = formArea(control);
    if (r.empty()) return {};
    // Every surface pixel the control touches.
    const int left = static_cast<int>(std::floor(r.x * zoom_ + originX_));
    const int top = static_cast<int>(std::floor(r.y * zoom_ + originY_));
    const int right = static_cast<int>(std::ceil((r.x + r.w) * zoom_ + originX_));
    const int bottom = static_cast<int>(std::ceil((r.y + r.h) * zoom_ + originY_));
    return {left, top, right - left, bottom - top};
}

Control* FormScene::controlAt(double x, double y) const {
    const auto& controls = form_.controls();
    // The last made is drawn last, on top.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        Control* c = *it;
        // A disabled control other than a label is passed over, so the point falls through to a
        // control made earlier or to the form. formX and formY bring the point into form pixels,
        // the space formArea uses.
        if (!c->visible() || (!c->enabled() && c->kind() != ControlKind::Label)) continue;
        if (formArea(*c).contains(formX(x), formY(y))) return c;
    }
    return nullptr;
}

Rect FormScene::changed(const Control& control) {
    const Rect now = areaOf(control);
    // operator[] inserts an empty Rect for a control never drawn, and united ignores an empty
    // side, so its first change damages only the new place.
    Rect& before = drawn_[&control];
    const Rect damage = before.united(now);
    before = now;
    return damage;
}

void FormScene::paint(cairo_t* cr, const Rect& area, PixelSize) {
    // Filled in surface pixels before the transform, so the margins round a centred form get the
    // ground too.
    fillRect(cr, area, look::colourOr(form_.BackColor(), look::kFace));
    cairo_save(cr);
    cairo_translate(cr, originX_, originY_);
    // From here on, form pixels drawn through cr land where areaOf places them.
    cairo_scale(cr, zoom_, zoom_);
    for (const Control* c : form_.controls()) {
        const Rect onSurface = areaOf(*c);
        // Every control's place is recorded, even one outside the area, so changed compares
        // against where it is now.
        drawn_[c] = onSurface;
        if (onSurface.empty() || onSurface.intersected(area).empty()) continue;
        // formArea, not onSurface: the translate and scale are in force.
        paintControl(cr, *c, formArea(*c));
    }
    cairo_restore(cr);
}

void FormScene::paintControl(cairo_t* cr, const Control& control, const Rect& where) {
    const bool focused = form_.activeControl() == &control;
    switch (control.kind()) {
        case ControlKind::Label: {
            const auto& label = static_cast<const Label&>(control);
            if (label.opaque()) fillRect(cr, where, look::colourOr(label.BackColor(), look::kFace));
            Rect text = where;
            // A centred caption uses the full widened area. Left and right alignment take the
            // inset off both sides, so the text starts at the control's own left edge.
            if (label.alignment() != Alignment::Center) {
                text.x += look::kCaptionInset;
                text.w -= 2 * look::kCaptionInset;
            }
            drawText(cr, label.caption(), text,
                     {label.font(), look::colourOr(label.ForeColor(), look::kText), label.alignment(), true, false});
            break;
        }
        case ControlKind::TextBox: {
            const auto& box = static_cast<const TextBox&>(control);
            drawFramedBox(cr, look::kSunken, where, look::colourOr(box.BackColor(), look::kField));
            constexpr int d = look::kFrameWidth;
            const Rect inside{where.x + d, where.y + d, where.w - 2 * d, where.h - 2 * d};
            const std::size_t total = characters(box.text());
            // Clamped so that a cursor past the end of a shortened text is drawn at the end.
            const std::size_t cursor = std::min(marks_.cursor, total);
            const int room = inside.w - 2 * look::kTextBoxInset;
            // The cursor stays in view: the text scrolls left once it runs past the box. A
            // password box draws only the marks that show (its text may be as long as a lock's
            // password may be, and every mark is as wide as the next).
            std::string shown;
            double cursorX = 0, shownFrom = 0;
            if (box.PasswordChar() != 0) {
                const std::string mark(1, box.PasswordChar());
                // At least 1 pixel, so the divisions by width below cannot divide by zero.
                const double width = std::max(1.0, measureText(cr, mark, box.font()).width);
                cursorX = focused ? width * static_cast<double>(cursor) : 0;
                // With marks 8 wide, a room of 100 and the cursor at 20, cursorX is 160 and
                // scrolled is 60. first is 7, count is min(total - 7, 14) and shownFrom is 56.
                // Later scroll is 60 and textLeft is inside.x + inset - 4, so the first shown mark
                // sits 4 pixels past the left edge.
                const double scrolled = cursorX > room ? cursorX - room : 0;
                const auto first = static_cast<std::size_t>(scrolled / width);
                const std::size_t count =
                    std::min(total - std::min(first, total), static_cast<std::size_t>(room / width) + 2);
                shown.assign(count, box.PasswordChar());
                shownFrom = width * static_cast<double>(first);
            } else {
                shown = box.text();
                // The whole text is drawn; only the part up to the cursor is measured, to place
                // the cursor and the scroll.
                if (focused) cursorX = measureText(cr, shown.substr(0, byteOffset(shown, cursor)), box.font()).width;
            }
            const int scroll = cursorX > room ? static_cast<int>(cursorX) - room : 0;
            const int textLeft = inside.x + look::kTextBoxInset - scroll + static_cast<int>(shownFrom);
            // The box runs from textLeft to the inside's right edge, so scrolled text keeps its
            // full line.
            Rect text{textLeft, inside.y, inside.x + inside.w - textLeft, inside.h};
            cairo_save(cr);
            cairo_rectangle(cr, inside.x, inside.y, inside.w, inside.h);
            // Keeps scrolled text and the cursor off the frame.
            cairo_clip(cr);
            drawText(cr, shown, text,
                     {box.font(), look::colourOr(box.ForeColor(), look::kText), Alignment::Left, false, true});
            if (focused) {
                // A one-pixel bar, 2 pixels short of the inside's top and bottom.
                const int x = inside.x + look::kTextBoxInset - scroll + static_cast<int>(cursorX);
                fillRect(cr, {x, inside.y + 2, 1, inside.h - 4}, look::kText);
            }
            cairo_restore(cr);
            break;
        }
        case ControlKind::CommandButton: {
            const auto& button = static_cast<const CaptionedControl&>(control);
            const std::uint32_t ground = look::colourOr(button.BackColor(), look::kFace);
            drawFramedBox(cr, marks_.pressed == &control ? look::kSunken : look::kRaised, where, ground);
            constexpr int d = look::kFrameWidth;
            const Rect inside{where.x + d, where.y + d, where.w - 2 * d, where.h - 2 * d};
            drawText(cr, button.caption(), inside,
                     {button.font(), look::colourOr(button.ForeColor(), look::kText), Alignment::Center, true, true});
            // With w - 1 and h - 1, the mark's right and bottom lines fall one pixel in from the
            // inside's edges.
            if (focused) drawFocusMark(cr, {inside.x, inside.y, inside.w - 1, inside.h - 1}, look::kText);
            break;
        }
        default: break;
    }
}

void GroundScene::paint(cairo_t* cr, const Rect& area, PixelSize) {
    fillRect(cr, area, look::colourOr(form_.BackColor(), look::kFace));
}

// Reports the same colour groundColour gives, which paint fills the whole area with.
std::optional<std::uint32_t> GroundScene::solidColour() const { return groundColour(); }

std::uint32_t GroundScene::groundColour() const { return look::colourOr(form_.BackColor(), look::kFace); }

// The same rule as paint's first fill: the form's BackColor through colourOr, with kFace as the
// default.
std::uint32_t FormScene::groundColour() const { return look::colourOr(form_.BackColor(), look::kFace); }

}  // namespace forms::wayland
