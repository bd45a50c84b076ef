/*
 * Converts between twips and pixels and picks the face a font is drawn with.
 */
#include "forms/look.h"

#include <cmath>

namespace forms::look {

int toPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

double toTwips(double pixels) { return pixels * kTwipsPerPixel; }

Face faceOf(const Font& font, double dpi) {
    constexpr double kDefaultPoints = 8.25;
    const double points = font.size > 0 ? font.size : kDefaultPoints;
    const bool serif = font.name == kSerifFamily;
    const double narrower = serif ? 1.0 : 0.9;
    // For example, the default 8.25 points at 96 dpi is 11 pixels; the sans factor gives 9.9,
    // which rounds to 10.
    const int pixels = static_cast<int>(std::lround(points * dpi / 72.0 * narrower));
    return {serif ? kSerifFamily : kSansFamily, serif, font.bold, pixels};
}

}  // namespace forms::look
