#pragma once
// One key as the lock screens take it, read through the compositor's keymap: the symbol (after
// composing), the text it types (UTF-8, empty for keys that type none), and the modifiers held.
#include <cstdint>
#include <string>

namespace forms::wayland {

struct KeyStroke {
    std::uint32_t keysym = 0;
    std::string text;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

}  // namespace forms::wayland
