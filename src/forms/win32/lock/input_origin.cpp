/*
 * Decides, for each control of a lock screen, whether a message is handled or dropped, by its kind
 * and origin. The small predicates group message numbers, and lockControlTakes checks them in
 * order: keys first for both controls, then per control.
 */
#include "forms/win32/lock/input_origin.h"

namespace forms::win32 {
namespace {

bool isKey(std::uint32_t m) {
    return m == msg::kKeyDown || m == msg::kKeyUp || m == msg::kSysKeyDown || m == msg::kSysKeyUp;
}

bool isChar(std::uint32_t m) {
    return m == msg::kChar || m == msg::kDeadChar || m == msg::kSysChar || m == msg::kSysDeadChar ||
           m == msg::kUniChar || m == msg::kImeChar;
}

bool changesText(std::uint32_t m) {
    return m == msg::kSetText || m == msg::kEditReplaceSel || m == msg::kPaste || m == msg::kCut ||
           m == msg::kClear || m == msg::kUndo || m == msg::kEditUndo || m == msg::kEditSetHandle;
}

bool pressesButton(std::uint32_t m) {
    return m == msg::kLButtonDown || m == msg::kLButtonUp || m == msg::kLButtonDblClk;
}

}  // namespace

bool lockControlTakes(LockControl control, std::uint32_t message, Origin origin) {
    if (control == LockControl::Other) return true;
    // Keys reach both controls only from the keyboard (Tab, Enter and Space decide things there).
    if (isKey(message)) return origin == Origin::Input;
    if (control == LockControl::TextBox) {
        // In the text box, characters count only as typed or during the box's own handling; text
        // changes only from the program or during that handling; Outside matches neither.
        if (isChar(message)) return origin == Origin::TypedChar || origin == Origin::WhileTyped;
        if (changesText(message)) return origin == Origin::Program || origin == Origin::WhileTyped;
        return true;
    }
    // A button takes mouse presses only from input, a click message never, and a command only
    // while it handles input.
    if (pressesButton(message)) return origin == Origin::Input;
    if (message == msg::kButtonClick) return false;
    if (message == msg::kCommand) return origin == Origin::WhileTyped;
    return true;
}

}  // namespace forms::win32
