#pragma once
// Puts a control in the middle of its form's client area (both axes, or one) and can then
// move it up or down by lines of 120 twips. Lock screens open maximised, so their controls
// can only be placed once the client area is known.
#include <string_view>

#include "forms/form.h"

namespace karvelo::Module1 {

// axisCode: "W" centres across only, "L" down only, anything else both.
// shiftCode: "H" moves up by lineCount lines, "L" down, anything else not at all.
// Only the first character of each code counts, in either letter case.
void PlaceControl(forms::Form& form, forms::Control& control, std::string_view shiftCode, int lineCount,
                  std::string_view axisCode);

}  // namespace karvelo::Module1
