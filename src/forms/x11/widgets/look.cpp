/*
 * Converts between the runtime's twips and screen pixels at one process-wide dots-per-inch value,
 * and maps the shared look's fonts, colours and frames onto FLTK. applySharedLook replaces FLTK's
 * system colours and its raised and sunken box types with drawing functions here, which paint the
 * look's rings of edge lines. Every conversion reads the stored value, so setScreenDpi must run
 * before anything is laid out.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cmath>

namespace forms::x11 {
namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kDesignDpi = 96.0;
// Read by every conversion below; 96 until setScreenDpi is called.
double dpi = kDesignDpi;

Fl_Color rgb(std::uint32_t colour) {
    return fl_rgb_color(static_cast<uchar>((colour >> 16) & 0xFF), static_cast<uchar>((colour >> 8) & 0xFF),
                        static_cast<uchar>(colour & 0xFF));
}

// Each ring draws its bottom and right edges, then its top and left ones, then steps one pixel in
// on every side; drawing stops once the box has no size left. A two-ring frame on 10 x 10 draws
// rings of 10 x 10 and 8 x 8.
void drawFrame(const look::Frame& frame, int x, int y, int w, int h) {
    for (const look::Ring& ring : frame.rings) {
        if (w <= 0 || h <= 0) return;
        fl_color(rgb(ring.bottomRight));
        fl_xyline(x, y + h - 1, x + w - 1);
        fl_yxline(x + w - 1, y + h - 1, y);
        fl_color(rgb(ring.topLeft));
        // One pixel shorter than the others, so the top-right and bottom-left corners keep the
        // bottom-right colour.
        if (w > 1) fl_xyline(x, y, x + w - 2);
        if (h > 1) fl_yxline(x, y + h - 2, y);
        ++x;
        ++y;
        w -= 2;
        h -= 2;
    }
}

void fillInside(int x, int y, int w, int h, Fl_Color c) {
    constexpr int d = look::kFrameWidth;
    // Dims the fill when FLTK is drawing a deactivated widget.
    fl_color(Fl::draw_box_active() ? c : fl_inactive(c));
    fl_rectf(x + d, y + d, w - 2 * d, h - 2 * d);
}

// The colour argument is ignored: a frame's colours come only from the look.
void raisedFrame(int x, int y, int w, int h, Fl_Color) { drawFrame(look::kRaised, x, y, w, h); }
void sunkenFrame(int x, int y, int w, int h, Fl_Color) { drawFrame(look::kSunken, x, y, w, h); }
void raisedBox(int x, int y, int w, int h, Fl_Color c) {
    raisedFrame(x, y, w, h, c);
    fillInside(x, y, w, h, c);
}
void sunkenBox(int x, int y, int w, int h, Fl_Color c) {
    sunkenFrame(x, y, w, h, c);
    fillInside(x, y, w, h, c);
}
}  // namespace

void setScreenDpi(double value) { dpi = value; }
double screenDpi() { return dpi; }
// 15 twips per pixel at 96 dots an inch, 10 at 144.
double twipsPerPixel() { return kTwipsPerInch / dpi; }

// Rounds to the nearest pixel: 100 twips at 96 dots an inch is 6.67, which becomes 7.
int toPixels(double twips) { return static_cast<int>(std::lround(twips / twipsPerPixel())); }

double toTwips(int pixels) { return pixels * twipsPerPixel(); }

// At 144 dots an inch, 12 becomes 18.
int scaled(int pixelsAt96) { return static_cast<int>(std::lround(pixelsAt96 * dpi / kDesignDpi)); }

FltkFont toFltkFont(const Font& font) {
    const look::Face face = look::faceOf(font, dpi);
    // Only two families are used: serif faces take FLTK's Times slots, all others the Helvetica
    // slots.
    Fl_Font fl = face.serif ? FL_TIMES : FL_HELVETICA;
    if (face.bold) fl = face.serif ? FL_TIMES_BOLD : FL_HELVETICA_BOLD;
    return {fl, static_cast<Fl_Fontsize>(face.pixels)};
}

// An empty Colour means the system's, so the fallback stands in for it.
Fl_Color toFltkColour(const Colour& colour, Fl_Color fallback) { return colour ? rgb(*colour) : fallback; }

void applySharedLook() {
    auto setColour = [](Fl_Color index, std::uint32_t colour) {
        Fl::set_color(index, static_cast<uchar>((colour >> 16) & 0xFF), static_cast<uchar>((colour >> 8) & 0xFF),
                      static_cast<uchar>(colour & 0xFF));
    };
    setColour(FL_BACKGROUND_COLOR, look::kFace);
    setColour(FL_BACKGROUND2_COLOR, look::kField);
    setColour(FL_FOREGROUND_COLOR, look::kText);
    setColour(FL_SELECTION_COLOR, look::kSelection);
    constexpr int d = look::kFrameWidth;
    // The four numbers tell FLTK that the frame takes d pixels on each side, so widget contents
    // are drawn inside it.
    Fl::set_boxtype(FL_UP_BOX, raisedBox, d, d, 2 * d, 2 * d);
    Fl::set_boxtype(FL_DOWN_BOX, sunkenBox, d, d, 2 * d, 2 * d);
    Fl::set_boxtype(FL_UP_FRAME, raisedFrame, d, d, 2 * d, 2 * d);
    Fl::set_boxtype(FL_DOWN_FRAME, sunkenFrame, d, d, 2 * d, 2 * d);
}

std::string labelText(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (char c : caption) {
        out += c;
        // Doubling makes FLTK draw a plain "@": "a@b" becomes "a@@b".
        if (c == '@') out += '@';
    }
    return out;
}

}  // namespace forms::x11
