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

// Where the form's corner goes on an output `outputSize` wide (or high) for a form `formSize`
// wide: in the middle, so a form laid out for another output's size keeps its controls centred.
inline int formOrigin(int outputSize, int formSize) { return (outputSize - formSize) / 2; }

}  // namespace forms::wayland
