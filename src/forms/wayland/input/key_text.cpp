/*
 * Filters the keymap's text for a key: a Ctrl or Alt combination, a null pointer, or any byte
 * below 0x20 or equal to 0x7F gives empty text; otherwise the text is returned unchanged.
 */
#include "forms/wayland/input/key_text.h"

namespace forms::wayland {

std::string typedText(const char* keymapText, bool ctrl, bool alt) {
    if (ctrl || alt || !keymapText) return {};
    std::string text(keymapText);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of multi-byte UTF-8 are all 0x80 or above, so non-ASCII text passes.
        if (byte < 0x20 || byte == 0x7F) return {};
    }
    return text;
}

}  // namespace forms::wayland
