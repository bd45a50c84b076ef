#pragma once
// How the runtime's looks (forms/look.h, shared with the other backend that draws its own
// windows) become FLTK's: lengths, fonts, colours, frames and label texts.
#include <FL/Enumerations.H>

#include <string>

#include "forms/look.h"
#include "forms/style.h"

namespace forms::x11 {

// The screen's dots per inch (96 until told): twips per pixel follow it (1440 twips an inch),
// fonts and every length the backend draws at a fixed size at 96 dots an inch.
void setScreenDpi(double dpi);
double screenDpi();
double twipsPerPixel();
int toPixels(double twips);
double toTwips(int pixels);
// A length given in pixels at 96 dots an inch, at the screen's.
int scaled(int pixelsAt96);

struct FltkFont {
    Fl_Font face;
    Fl_Fontsize size;
};
// The shared look's face at the screen's dots an inch, as twips are.
FltkFont toFltkFont(const Font& font);

// The colour, or the fallback when the runtime leaves it to the system.
Fl_Color toFltkColour(const Colour& colour, Fl_Color fallback);

// Makes FLTK's system colours and its raised and sunken boxes the shared look's. Once, before
// anything is drawn.
void applySharedLook();

// FLTK draws "@" as the start of a symbol; a caption shows it as typed.
std::string labelText(const std::string& caption);

}  // namespace forms::x11
