#pragma once
// Where the seats' input goes: keys already read through the keymap, and the pointer over the
// program's surfaces (surface-local logical pixels).
#include <wayland-client.h>

#include "forms/wayland/input/key_stroke.h"

namespace forms::wayland {

class InputSink {
public:
    virtual ~InputSink() = default;
    // One key pressed, or repeated while held.
    virtual void keyPressed(const KeyStroke& key) = 0;
    // The pointer came over one of our surfaces (serial: for setting its image).
    virtual void pointerEntered(wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, double x,
                                double y) = 0;
    virtual void pointerLeft(wl_surface* surface) = 0;
    virtual void pointerMoved(wl_surface* surface, double x, double y) = 0;
    // A button (Linux input code) went down or up over the surface.
    virtual void pointerButton(wl_surface* surface, std::uint32_t button, bool pressed) = 0;
};

}  // namespace forms::wayland
