#pragma once
// The application icon as pixels, for backends that draw it themselves (the x11 windows).
// The Windows build carries the same images as icon resources; both come from app_icon.txt.
#include <cstdint>

namespace karvelo::resources {

struct IconImage {
    int width;
    int height;
    const std::uint32_t* argb;  // width * height pixels, 0xAARRGGBB, top row first; alpha 0 or 255
};

IconImage appIcon32();
IconImage appIcon16();

}  // namespace karvelo::resources
