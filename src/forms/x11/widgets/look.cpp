#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/look.h"

#include <FL/Fl.H>

#include <cmath>

namespace forms::x11 {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kDesignDpi = 96.0;
double dpi = kDesignDpi;
}  // namespace

void setScreenDpi(double value) { dpi = value; }
double screenDpi() { return dpi; }
double twipsPerPixel() { return kTwipsPerInch / dpi; }

int toPixels(double twips) { return static_cast<int>(std::lround(twips / twipsPerPixel())); }

double toTwips(int pixels) { return pixels * twipsPerPixel(); }

int scaled(int pixelsAt96) { return static_cast<int>(std::lround(pixelsAt96 * dpi / kDesignDpi)); }

FltkFont toFltkFont(const Font& font) {
    constexpr double kDefaultPoints = 8.25;
    const double points = font.size > 0 ? font.size : kDefaultPoints;
    const bool serif = font.name == "Times New Roman";
    // The system's sans face is about a tenth narrower than the Arial-like faces at hand;
    // captions sized for it fit their boxes a size smaller.
    const double scale = serif ? 1.0 : 0.9;
    const auto size = static_cast<Fl_Fontsize>(std::lround(points * dpi / 72.0 * scale));
    Fl_Font face = serif ? FL_TIMES : FL_HELVETICA;
    if (font.bold) face = serif ? FL_TIMES_BOLD : FL_HELVETICA_BOLD;
    return {face, size};
}

Fl_Color toFltkColour(const Colour& colour, Fl_Color fallback) {
    if (!colour) return fallback;
    const std::uint32_t rgb = *colour;
    return fl_rgb_color(static_cast<uchar>((rgb >> 16) & 0xFF), static_cast<uchar>((rgb >> 8) & 0xFF),
                        static_cast<uchar>(rgb & 0xFF));
}

std::string labelText(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (char c : caption) {
        out += c;
        if (c == '@') out += '@';
    }
    return out;
}

}  // namespace forms::x11
