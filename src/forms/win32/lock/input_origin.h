#pragma once
// What a control of a lock screen takes, by where a message came from. Only the person at the
// machine ends a lock: a text put into the password box, a click on "Ok", a key sent to either
// by another program (posted or sent) is not the user's and is dropped. Input Windows takes
// from the keyboard and the mouse counts, typed or injected (SendInput), as on-screen
// keyboards use it. No Windows header, so the decision is built and tested everywhere.
#include <cstdint>

namespace forms::win32 {

enum class Origin {
    Program,     // the program's own call (the text it puts into a box)
    Input,       // a key or a button of the mouse, taken by the program's loop from its input queue
    TypedChar,   // a character Windows made from such a key, handed on by the loop right after it
    WhileTyped,  // sent by the control itself while it handles the user's input (a click's
                 // notification, a paste for Ctrl+V)
    Outside,     // anything else: posted or sent by another program
};

enum class LockControl { TextBox, Button, Other };

// The messages the decision names (the values Windows gives them).
namespace msg {
inline constexpr std::uint32_t kSetText = 0x000C, kKeyDown = 0x0100, kKeyUp = 0x0101, kChar = 0x0102,
                               kDeadChar = 0x0103, kSysKeyDown = 0x0104, kSysKeyUp = 0x0105, kSysChar = 0x0106,
                               kSysDeadChar = 0x0107, kUniChar = 0x0109, kCommand = 0x0111, kCut = 0x0300,
                               kPaste = 0x0302, kClear = 0x0303, kUndo = 0x0304, kImeChar = 0x0286,
                               kLButtonDown = 0x0201, kLButtonUp = 0x0202, kLButtonDblClk = 0x0203,
                               kEditUndo = 0x00C7, kEditReplaceSel = 0x00C2, kEditSetHandle = 0x00BC,
                               kButtonClick = 0x00F5;
}  // namespace msg

// True: the control handles the message; false: it is dropped. A button's notification that
// it was clicked arrives as kCommand to the Button, and counts only WhileTyped.
bool lockControlTakes(LockControl control, std::uint32_t message, Origin origin);

}  // namespace forms::win32
