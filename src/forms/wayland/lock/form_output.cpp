/*
 * Picks the output a form is drawn on, and how far the form is shrunk to fit it.
 */
#include "forms/wayland/lock/form_output.h"

#include <algorithm>

namespace forms::wayland {

std::optional<std::uint32_t> formOutput(const std::vector<std::uint32_t>& outputs,
                                        std::optional<std::uint32_t> pointerOn) {
    // The pointer's output counts only while it is still among the outputs.
    if (pointerOn && std::find(outputs.begin(), outputs.end(), *pointerOn) != outputs.end()) return pointerOn;
    if (outputs.empty()) return std::nullopt;
    return outputs.front();
}

double fitZoom(int outputWidth, int outputHeight, int formWidth, int formHeight) {
    if (formWidth <= 0 || formHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return 1.0;
    const double across = static_cast<double>(outputWidth) / formWidth;
    const double down = static_cast<double>(outputHeight) / formHeight;
    // Capped at 1, so a form is never enlarged. For example, a 1000x500 form on an 800x600 output
    // gives across 0.8 and down 1.2, so the zoom is 0.8.
    return std::min({1.0, across, down});
}

}  // namespace forms::wayland
