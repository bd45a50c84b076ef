#pragma once
// How the program's windows look wherever a backend draws them itself (x11 through its
// toolkit, wayland with cairo and pango): lengths in twips as pixels, the system colours a
// form or control without a colour of its own takes, the raised and sunken frames of buttons
// and text boxes, and the font faces. One description, drawn from by both.
#include <cstdint>
#include <string>

#include "forms/style.h"

namespace forms::look {

// A backend whose pixels are 1/96 inch (Wayland's logical pixels, which the output's scale
// turns into its own): 15 twips a pixel.
inline constexpr double kTwipsPerPixel = 15.0;
int toPixels(double twips);
double toTwips(double pixels);

// System colours, 0xRRGGBB.
inline constexpr std::uint32_t kFace = 0xC0C0C0;       // forms, buttons, labels
inline constexpr std::uint32_t kField = 0xFFFFFF;      // the ground of a text box
inline constexpr std::uint32_t kText = 0x000000;       // text, a text box's cursor, the focus mark
inline constexpr std::uint32_t kSelection = 0x000080;  // the ground of selected text

// A frame: one-pixel rings from the outside in. In each ring the bottom row and the right
// column (the corners they meet at included) take bottomRight; the top row and the left
// column take topLeft.
struct Ring {
    std::uint32_t bottomRight;
    std::uint32_t topLeft;
};
inline constexpr int kFrameWidth = 2;
struct Frame {
    Ring rings[kFrameWidth];
};
// A button, standing out.
inline constexpr Frame kRaised{{{0x000000, 0xF5F5F5}, {0x8A8A8A, 0xD5D5D5}}};
// A text box, and a button held down.
inline constexpr Frame kSunken{{{0xF5F5F5, 0x8A8A8A}, {0xAAAAAA, 0x000000}}};

// Where text sits: a left- or right-aligned caption this far in from its control's sides,
// a text box's text this far in from the inside of its frame.
inline constexpr int kCaptionInset = 3;
inline constexpr int kTextBoxInset = 3;

// A font as drawn: a family the design tables name (fontconfig picks a face of the same
// widths where one is installed: Liberation, or URW's), boldness, and its size in pixels.
struct Face {
    const char* family;
    bool serif;
    bool bold;
    int pixels;
};
// "Times New Roman" is the serif, every other name (the default, "MS Sans Serif", "Small
// Fonts") the sans; points at the screen's dots an inch (96 where a pixel is 15 twips). The
// system's sans face is about a tenth narrower than the Arial-like faces at hand, so captions
// sized for it fit their boxes a size smaller.
Face faceOf(const Font& font, double dpi = 96.0);
inline constexpr const char* kSansFamily = "Arial";
inline constexpr const char* kSerifFamily = "Times New Roman";

// The colour, or the system's when the runtime leaves it to it.
inline std::uint32_t colourOr(const Colour& colour, std::uint32_t system) { return colour ? *colour : system; }

}  // namespace forms::look
