/*
 * Works out the screen density: the Xft.dpi resource when it parses and is sensible, else the
 * default screen's pixel width over its millimetre width, else 96.
 */
#include "forms/x11/screen_dpi.h"

#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>

namespace forms::x11 {
namespace {
constexpr double kDesignDpi = 96.0;
constexpr double kLeastDpi = 48.0;
constexpr double kMostDpi = 960.0;
constexpr double kMillimetresPerInch = 25.4;

std::optional<double> sensible(double dpi) {
    // Values outside 48 to 960, such as 40 or 1000, and NaN or infinity give no value.
    if (!std::isfinite(dpi) || dpi < kLeastDpi || dpi > kMostDpi) return std::nullopt;
    return dpi;
}
}  // namespace

std::optional<double> xftDpi(const char* resources) {
    if (!resources || !*resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    std::optional<double> dpi;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        // Text that does not start with a number leaves end at addr and gives no value. Trailing
        // text after a number is accepted, so "120abc" reads as 120.
        if (end != value.addr) dpi = sensible(parsed);
    }
    XrmDestroyDatabase(db);
    return dpi;
}

double screenDpi(Display* display) {
    if (const std::optional<double> dpi = xftDpi(XResourceManagerString(display))) return *dpi;
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres <= 0) return kDesignDpi;
    // Whole dots: a server's millimetres are rounded, and 1024 pixels over 271 mm mean 96.
    const double dpi = std::round(DisplayWidth(display, screen) * kMillimetresPerInch / millimetres);
    // A rounded result outside the sensible range falls back to 96 as well.
    return sensible(dpi).value_or(kDesignDpi);
}

}  // namespace forms::x11
