#pragma once
// A form's popup menu, opened at the pointer; modal until an item is chosen or it is dismissed.
#include "forms/control.h"

namespace forms::x11 {

// Returns the item chosen, or nullptr when the menu was dismissed.
Menu* runPopupMenu(Menu& menu);

}  // namespace forms::x11
