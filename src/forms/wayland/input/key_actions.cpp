/*
 * Maps one KeyStroke to a lock-screen action. Named keys are decided by keysym first, then Ctrl+U
 * as clear, then any key with text types it; everything else means Nothing.
 */
#include "forms/wayland/input/key_actions.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace forms::wayland {

KeyMeaning meaningOf(const KeyStroke& key) {
    switch (key.keysym) {
        // ISO_Left_Tab is what many layouts give for Shift+Tab, so it is BackTab whatever the
        // shift state.
        case XKB_KEY_Tab: return {key.shift ? KeyAction::BackTab : KeyAction::Tab};
        case XKB_KEY_ISO_Left_Tab: return {KeyAction::BackTab};
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return {KeyAction::Enter};
        // With Ctrl or Alt held, Space does nothing; the edit field stays Type either way.
        case XKB_KEY_space: return {key.ctrl || key.alt ? KeyAction::Nothing : KeyAction::Space, LineKey::Type};
        case XKB_KEY_BackSpace: return {KeyAction::Edit, LineKey::Backspace};
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete: return {KeyAction::Edit, LineKey::Delete};
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left: return {KeyAction::Edit, LineKey::Left};
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right: return {KeyAction::Edit, LineKey::Right};
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home: return {KeyAction::Edit, LineKey::Home};
        case XKB_KEY_End:
        case XKB_KEY_KP_End: return {KeyAction::Edit, LineKey::End};
        case XKB_KEY_Escape: return {KeyAction::Edit, LineKey::Clear};
        default: break;
    }
    // Both cases are checked, since a held Shift or Caps Lock gives the upper-case keysym.
    if (key.ctrl && (key.keysym == XKB_KEY_u || key.keysym == XKB_KEY_U)) return {KeyAction::Edit, LineKey::Clear};
    // typedText leaves the text empty under Ctrl or Alt, so, for example, Ctrl+A reaches none of
    // these and means Nothing.
    if (!key.text.empty()) return {KeyAction::Edit, LineKey::Type};
    return {};
}

}  // namespace forms::wayland
