#pragma once
// Where the lock screens' text comes from: pango linked in (text_direct.cpp), or pango in the
// text module the lock module loads (text_loaded.cpp). A binary links one of the two.
#include "forms/wayland/draw/pango_text.h"

namespace forms::wayland {

// Begins getting the text ready (on the thread that draws): linked in, pango's font map is made,
// so pango reads the font configuration meanwhile; in the text module, the module is loaded
// and the font configuration read on a thread of its own, so the caller goes on at once.
void startLoadingText();
// The functions that set text; null when they cannot be had (the text module missing from the
// install or failing to load, said once on stderr): the lock screens are then drawn without
// their text, and the keys work as ever. Waits for what startLoadingText began.
const pango_text::Functions* textFunctions();

}  // namespace forms::wayland
