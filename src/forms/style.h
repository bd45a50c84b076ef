#pragma once
// How a form or control looks. The runtime only carries these; backends draw them.
#include <cstdint>
#include <optional>
#include <string>

namespace forms {

struct Font {
    std::string name;  // empty: the engine's default font
    double size = 0;   // points; 0: the default size
    bool bold = false;
};

// 0xRRGGBB; no value means the system's default colour for that kind of window or control.
using Colour = std::optional<std::uint32_t>;

enum class Alignment { Left, Right, Center };

// The pictures a form or control can carry; the program has one, its icon.
enum class Picture { None, AppIcon };

}  // namespace forms
