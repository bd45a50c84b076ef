#pragma once
// How the runtime's looks (forms/look.h, shared with the other backend that draws its own
// windows) become FLTK's: lengths, fonts, colours, frames and label texts.
#include <FL/Enumerations.H>

#include <string>

#include "forms/look.h"
#include "forms/style.h"

namespace forms::x11 {

inline constexpr double kTwipsPerPixel = look::kTwipsPerPixel;

inline int toPixels(double twips) { return look::toPixels(twips); }
inline double toTwips(int pixels) { return look::toTwips(pixels); }

struct FltkFont {
    Fl_Font face;
    Fl_Fontsize size;
};
FltkFont toFltkFont(const Font& font);

// The colour, or the fallback when the runtime leaves it to the system.
Fl_Color toFltkColour(const Colour& colour, Fl_Color fallback);

// Makes FLTK's system colours and its raised and sunken boxes the shared look's. Once, before
// anything is drawn.
void applySharedLook();

// FLTK draws "@" as the start of a symbol; a caption shows it as typed.
std::string labelText(const std::string& caption);

}  // namespace forms::x11
