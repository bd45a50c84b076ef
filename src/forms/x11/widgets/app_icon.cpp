/*
 * Converts the resources library's ARGB icons into FLTK RGB images, each built on its getter's
 * first call and kept for the program's life. Each getter keeps a Held, whose byte buffer the
 * image points at for its pixels. appIconScaled derives its image from the 32-pixel one and keeps
 * only the size most recently asked for.
 */
#include "forms/x11/fltk_x.h"
#include "forms/x11/widgets/app_icon.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "resources/app_icon.h"

namespace forms::x11 {
namespace {

// The byte buffer must live as long as the image built over it, so both sit together in one
// function-local static.
struct Held {
    std::vector<unsigned char> rgba;
    std::unique_ptr<Fl_RGB_Image> image;
};

// ARGB pixels, row by row, to FLTK's RGBA bytes.
Fl_RGB_Image* convert(const karvelo::resources::IconImage& icon, Held& held) {
    const int w = icon.width;
    const int h = icon.height;
    if (w <= 0 || h <= 0) return nullptr;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Four bytes for each pixel: a 32 x 32 icon gives 1024 pixels and 4096 bytes.
    held.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t argb = icon.argb[i];
        held.rgba[i * 4 + 0] = static_cast<unsigned char>((argb >> 16) & 0xFF);
        held.rgba[i * 4 + 1] = static_cast<unsigned char>((argb >> 8) & 0xFF);
        held.rgba[i * 4 + 2] = static_cast<unsigned char>(argb & 0xFF);
        held.rgba[i * 4 + 3] = static_cast<unsigned char>((argb >> 24) & 0xFF);
    }
    held.image = std::make_unique<Fl_RGB_Image>(held.rgba.data(), w, h, 4);
    return held.image.get();
}

}  // namespace

Fl_RGB_Image* appIcon32() {
    static Held held;
    // The static initialiser runs convert once, so a resource with a zero or negative size returns
    // nullptr on every later call too.
    static Fl_RGB_Image* image = convert(karvelo::resources::appIcon32(), held);
    return image;
}

Fl_RGB_Image* appIcon16() {
    static Held held;
    static Fl_RGB_Image* image = convert(karvelo::resources::appIcon16(), held);
    return image;
}

Fl_RGB_Image* appIconScaled(int width, int height) {
    static std::unique_ptr<Fl_RGB_Image> scaled;
    Fl_RGB_Image* source = appIcon32();
    if (!source || width <= 0 || height <= 0) return nullptr;
    // A copy is made only when the size differs from the cached one; reset frees the previous
    // scaled image, so a pointer returned earlier for another size stops being valid.
    if (!scaled || scaled->w() != width || scaled->h() != height)
        scaled.reset(static_cast<Fl_RGB_Image*>(source->copy(width, height)));
    return scaled.get();
}

}  // namespace forms::x11
