#include "forms/wayland/lock/form_output.h"

#include <algorithm>

namespace forms::wayland {

std::optional<std::uint32_t> formOutput(const std::vector<std::uint32_t>& outputs,
                                        std::optional<std::uint32_t> pointerOn) {
    if (pointerOn && std::find(outputs.begin(), outputs.end(), *pointerOn) != outputs.end()) return pointerOn;
    if (outputs.empty()) return std::nullopt;
    return outputs.front();
}

}  // namespace forms::wayland
