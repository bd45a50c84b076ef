#pragma once
// What a key types into a text box: the keymap's text for it, unless it is a control character
// (Tab, Return, Backspace, Escape, Delete: keys that act, not type) or a combination with Ctrl
// or Alt (a command, as in every text box).
#include <string>

namespace forms::wayland {

std::string typedText(const char* keymapText, bool ctrl, bool alt);

}  // namespace forms::wayland
