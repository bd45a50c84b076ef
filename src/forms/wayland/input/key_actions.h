#pragma once
// What a key does on a lock screen, as on the x11 backend: Tab and Shift+Tab walk the tab
// order, Return (and Enter on the keypad) presses the focused button, Space presses it too or
// types a blank in a text box; in a text box Backspace, Delete, the arrows, Home and End edit
// and move, and Escape or Ctrl+U empties it, as screen lockers do. Any other key types its text.
#include <string>

#include "forms/wayland/input/key_stroke.h"
#include "forms/wayland/input/text_line.h"

namespace forms::wayland {

enum class KeyAction { Nothing, Edit, Tab, BackTab, Enter, Space };

struct KeyMeaning {
    KeyAction action = KeyAction::Nothing;
    LineKey edit = LineKey::Type;  // for Edit (and for Space in a text box: Type)
};

KeyMeaning meaningOf(const KeyStroke& key);

}  // namespace forms::wayland
