// What a key does on a lock screen: one table, the keys of the x11 backend and those screen
// lockers add.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "forms/wayland/input/key_actions.h"

namespace forms::wayland {
namespace {

// Each case pairs one keystroke with the action meaningOf must give it, so the same keysym can
// mean different things: plain Space is Space, while Space with Ctrl is Nothing.
TEST(KeyMeaning, EachKeyDoesWhatItDoesInATextBoxOrOnAButton) {
    struct Case {
        const char* what;
        // Built, as the cases show, from the keysym, the text it types, then a Shift flag (set for
        // Shift+Tab) and a Ctrl flag (set for Ctrl+U and Ctrl+C).
        KeyStroke key;
        KeyAction action;
        // Only read when the action is Edit; the other cases carry LineKey::Type there, which is
        // never compared.
        LineKey edit;
    };
    const Case cases[] = {
        {"a letter types", {XKB_KEY_a, "a"}, KeyAction::Edit, LineKey::Type},
        {"a composed letter types", {XKB_KEY_acircumflex, "â"}, KeyAction::Edit, LineKey::Type},
        {"Tab", {XKB_KEY_Tab, ""}, KeyAction::Tab, LineKey::Type},
        {"Shift+Tab", {XKB_KEY_Tab, "", true}, KeyAction::BackTab, LineKey::Type},
        {"Shift+Tab as most keymaps give it", {XKB_KEY_ISO_Left_Tab, "", true}, KeyAction::BackTab, LineKey::Type},
        {"Return", {XKB_KEY_Return, ""}, KeyAction::Enter, LineKey::Type},
        {"Enter on the keypad", {XKB_KEY_KP_Enter, ""}, KeyAction::Enter, LineKey::Type},
        {"Space presses a button or types a blank", {XKB_KEY_space, " "}, KeyAction::Space, LineKey::Type},
        {"Ctrl+Space does neither", {XKB_KEY_space, "", false, true}, KeyAction::Nothing, LineKey::Type},
        {"Backspace", {XKB_KEY_BackSpace, ""}, KeyAction::Edit, LineKey::Backspace},
        {"Delete", {XKB_KEY_Delete, ""}, KeyAction::Edit, LineKey::Delete},
        {"Left", {XKB_KEY_Left, ""}, KeyAction::Edit, LineKey::Left},
        {"Right on the keypad", {XKB_KEY_KP_Right, ""}, KeyAction::Edit, LineKey::Right},
        {"Home", {XKB_KEY_Home, ""}, KeyAction::Edit, LineKey::Home},
        {"End", {XKB_KEY_End, ""}, KeyAction::Edit, LineKey::End},
        {"Escape empties the box", {XKB_KEY_Escape, ""}, KeyAction::Edit, LineKey::Clear},
        {"Ctrl+U empties the box", {XKB_KEY_u, "", false, true}, KeyAction::Edit, LineKey::Clear},
        {"Ctrl+C does nothing", {XKB_KEY_c, "", false, true}, KeyAction::Nothing, LineKey::Type},
        {"a key that types nothing does nothing", {XKB_KEY_F5, ""}, KeyAction::Nothing, LineKey::Type},
    };
    for (const Case& c : cases) {
        const KeyMeaning m = meaningOf(c.key);
        // The case's description goes into the failure message, so a failing row names its key.
        EXPECT_EQ(m.action, c.action) << c.what;
        // Only an Edit action carries a line-editing key, so for Tab, Enter, Space or Nothing the
        // edit field's value does not matter.
        if (c.action == KeyAction::Edit) {
            EXPECT_EQ(m.edit, c.edit) << c.what;
        }
    }
}

}  // namespace
}  // namespace forms::wayland
