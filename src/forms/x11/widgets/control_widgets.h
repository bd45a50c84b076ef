#pragma once
// One FLTK widget for each visible kind of control (timers and menus have none). The widget
// mirrors the control's properties and reports the user's input to the form window it sits in.
#include <FL/Fl_Widget.H>

#include "forms/control.h"

namespace forms::x11 {

class FormWindow;

// Made inside the form window's group; nullptr for a kind that shows nothing.
Fl_Widget* makeWidget(Control& control, FormWindow& owner);

// Copies every property of the control into its widget (placed from the window's corner: the
// form's client area is the whole window, a lock screen's included).
void mirrorControl(const Control& control, Fl_Widget& widget);

}  // namespace forms::x11
