#pragma once
// Which output a lock screen's form is drawn on; the others show its ground colour. The output
// the pointer is on, as the first of the lock's surfaces it comes over tells (a compositor says
// where the pointer is only then: at its first move after the lock); until then, or when that
// output is gone, the first output there is.
#include <cstdint>
#include <optional>
#include <vector>

namespace forms::wayland {

// outputs: the outputs' ids in the compositor's order; pointerOn: the output the pointer was
// first seen on, if it was. nullopt only when there is no output at all.
std::optional<std::uint32_t> formOutput(const std::vector<std::uint32_t>& outputs,
                                        std::optional<std::uint32_t> pointerOn);

// How much smaller a form is drawn on an output: not at all where it fits, else so that all of
// it does (a form laid out for a larger output, or for this one before it shrank or its scale
// grew). It is drawn in the output's middle either way.
double fitZoom(int outputWidth, int outputHeight, int formWidth, int formHeight);

}  // namespace forms::wayland
