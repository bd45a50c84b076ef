#include "lockdown/place_control.h"

#include "forms/text.h"

namespace karvelo::Module1 {
namespace {
constexpr double kLine = 120;
// The centred place sits 5 twips right of and below the exact centre.
constexpr double kNudge = 5;

std::string firstCharUpper(std::string_view code) {
    return code.empty() ? std::string() : forms::UCase(code.substr(0, 1));
}
}  // namespace

void PlaceControl(forms::Form& form, forms::Control& control, std::string_view shiftCode, int lineCount,
                  std::string_view axisCode) {
    const std::string axis = firstCharUpper(axisCode);
    const double scaleHeight = form.ScaleHeight();
    const double scaleWidth = form.ScaleWidth();
    const double halfWidth = control.Width() / 2 - kNudge;
    const double halfHeight = control.Height() / 2 - kNudge;
    const double centredTop = scaleHeight / 2 - halfHeight;

    if (axis != "W") control.setTop(centredTop);
    if (axis != "L") control.setLeft(scaleWidth / 2 - halfWidth);

    // Real numbers throughout, so any line count gives its true shift.
    const double shift = kLine * lineCount;
    const std::string direction = firstCharUpper(shiftCode);
    if (direction == "H") control.setTop(centredTop - shift);
    if (direction == "L") control.setTop(centredTop + shift);
}

}  // namespace karvelo::Module1
