#pragma once
// What a lock surface shows: drawn on demand, one area at a time.
#include <cstdint>
#include <optional>

#include "forms/wayland/client/output.h"
#include "forms/wayland/draw/rect.h"

typedef struct _cairo cairo_t;

namespace forms::wayland {

class Scene {
public:
    virtual ~Scene() = default;
    // Draws `area` of a surface `size` large; cr is clipped to the area and measures in the
    // surface's logical pixels.
    virtual void paint(cairo_t* cr, const Rect& area, PixelSize size) = 0;
    // The surface showing it has this size now.
    virtual void sized(PixelSize) {}
    // The one colour it is, where it is nothing else (0xRRGGBB).
    virtual std::optional<std::uint32_t> solidColour() const { return std::nullopt; }
    // The colour it stands on (0xRRGGBB): what covers a surface before the scene is drawn.
    virtual std::uint32_t groundColour() const = 0;
};

// Cairo's colour from 0xRRGGBB.
void setColour(cairo_t* cr, unsigned colour);

}  // namespace forms::wayland
