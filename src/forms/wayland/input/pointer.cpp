/*
 * Routes a seat's pointer events to an InputSink and remembers the surface the pointer last
 * entered. The static handlers of PointerEvents are registered at construction with the Pointer as
 * their data. Enter sets the remembered surface and leave clears it. Motion and button reach the
 * sink only while a surface is remembered. Scroll and frame events are taken and dropped.
 */
#include "forms/wayland/input/pointer.h"

#include "forms/wayland/input/input_sink.h"

namespace forms::wayland {

struct PointerEvents {
    static void enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        auto* self = static_cast<Pointer*>(data);
        self->over_ = surface;
        self->sink_.pointerEntered(pointer, serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        auto* self = static_cast<Pointer*>(data);
        // A leave for a surface other than the one last entered keeps the remembered one, but the
        // sink still hears of it.
        if (self->over_ == surface) self->over_ = nullptr;
        self->sink_.pointerLeft(surface);
    }
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<Pointer*>(data);
        if (self->over_) self->sink_.pointerMoved(self->over_, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                       std::uint32_t state) {
        auto* self = static_cast<Pointer*>(data);
        // Any state other than pressed counts as a release.
        if (self->over_) self->sink_.pointerButton(self->over_, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static void axisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
};

namespace {
// The handlers must be in the order wl_pointer_listener declares its members.
const wl_pointer_listener kListener = {PointerEvents::enter,        PointerEvents::leave,    PointerEvents::motion,
                                       PointerEvents::button,       PointerEvents::axis,     PointerEvents::frame,
                                       PointerEvents::axisSource,   PointerEvents::axisStop, PointerEvents::axisDiscrete,
                                       PointerEvents::axisValue120};
}  // namespace

Pointer::Pointer(wl_pointer* pointer, InputSink& sink) : pointer_(pointer), sink_(sink) {
    wl_pointer_add_listener(pointer_, &kListener, this);
}

Pointer::~Pointer() {
    // wl_pointer_release, which also tells the compositor, exists only from its since-version on;
    // an older pointer only has its client proxy destroyed.
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer_);
    else wl_pointer_destroy(pointer_);
}

}  // namespace forms::wayland
