#pragma once
// The line a lock screen shows instead of its password box while another program has the
// keyboard: what is typed then goes to that program, so the screen must not ask for the
// password. Black on yellow, unframed (no control of the form looks like it).
#include <FL/Fl_Widget.H>

namespace forms::x11 {

inline constexpr char kKeyboardWarning[] = "Another program has the keyboard. Do not type your password.";
// Its background, for the tests that look for it on the screen.
inline constexpr unsigned kKeyboardWarningRgb = 0xFFDD00;

Fl_Widget* makeKeyboardWarning();

struct KeyboardWarningSize {
    int width;
    int height;
};
// The size the line needs, at least `minHeight` high (the box it stands for).
KeyboardWarningSize keyboardWarningSize(Fl_Widget& warning, int minHeight);

}  // namespace forms::x11
