#pragma once
// A seat's pointer over the program's surfaces: where it is, its moves and its buttons.
#include <wayland-client.h>

namespace forms::wayland {

class InputSink;

class Pointer {
public:
    // Takes the pointer object; sink hears what it does.
    Pointer(wl_pointer* pointer, InputSink& sink);
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

private:
    friend struct PointerEvents;
    wl_pointer* pointer_;
    InputSink& sink_;
    wl_surface* over_ = nullptr;
};

}  // namespace forms::wayland
