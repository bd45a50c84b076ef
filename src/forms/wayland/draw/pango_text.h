#pragma once
// Text set with pango on a cairo surface: the one place the Wayland lock uses pango. Plain
// types only, so that it can stand alone in a module of its own (text_module.cpp).
#include <cstddef>
#include <cstdint>

typedef struct _cairo cairo_t;

namespace forms::wayland::pango_text {

struct Face {
    const char* family;
    bool bold;
    int pixels;
};
enum class Align { Left, Right, Center };
struct Style {
    Face face;
    std::uint32_t colour;  // 0xRRGGBB
    Align align;
    bool wrap;
    bool centreVertically;
};
struct Box {
    int x, y, w, h;
};
struct Extent {
    double width;
    double lineHeight;
};

// Reads the font configuration (fontconfig's, shared by every thread): what takes longest
// before the first text. Any thread.
void readFontConfiguration();
// Makes the calling thread's font map (the one its layouts use): pango reads the font
// configuration in a thread of its own from then on, where it has not been read.
void startLoadingFonts();
// Sets text (UTF-8, `length` bytes) inside the box, clipped to it.
void draw(cairo_t* cr, const char* text, std::size_t length, const Box& box, const Style& style);
// The width of the text and the height of one line of it, in pixels.
Extent measure(cairo_t* cr, const char* text, std::size_t length, const Face& face);

// What the text module hands out (text_module.cpp), and its entry's name.
struct Functions {
    void (*readFontConfiguration)();
    void (*startLoadingFonts)();
    void (*draw)(cairo_t*, const char*, std::size_t, const Box&, const Style&);
    Extent (*measure)(cairo_t*, const char*, std::size_t, const Face&);
};
inline constexpr const char* kFunctionsSymbol = "karvelo98_text_functions";
using FunctionsEntry = const Functions* (*)();

}  // namespace forms::wayland::pango_text
