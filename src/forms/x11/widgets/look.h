#pragma once
// How the runtime's looks become FLTK's: lengths, fonts, colours and label texts.
#include <FL/Enumerations.H>

#include <string>

#include "forms/style.h"

namespace forms::x11 {

inline constexpr double kTwipsPerPixel = 15.0;

int toPixels(double twips);
double toTwips(int pixels);

struct FltkFont {
    Fl_Font face;
    Fl_Fontsize size;
};
// "Times New Roman" is a serif, everything else (the default, "MS Sans Serif", "Small Fonts")
// the sans face; points at 96 dots an inch, as 15 twips a pixel implies.
FltkFont toFltkFont(const Font& font);

// The colour, or the fallback when the runtime leaves it to the system.
Fl_Color toFltkColour(const Colour& colour, Fl_Color fallback);

// FLTK draws "@" as the start of a symbol; a caption shows it as typed.
std::string labelText(const std::string& caption);

}  // namespace forms::x11
