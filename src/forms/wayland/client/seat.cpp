/*
 * Binds one seat and keeps a Keyboard and a Pointer that match the capabilities the compositor
 * last reported, but only between startInput and stopInput. Without a sink, capability events are
 * only recorded, and startInput applies them.
 */
#include "forms/wayland/client/seat.h"

#include <algorithm>

#include "forms/wayland/input/keyboard.h"
#include "forms/wayland/input/pointer.h"

namespace forms::wayland {
namespace {
// Version 4 brings the keyboard's repeat rate; 7 the keymap mapped privately. Nothing later
// is needed.
constexpr std::uint32_t kSeatVersion = 7;
}  // namespace

Seat::Seat(wl_registry* registry, std::uint32_t globalName, std::uint32_t version) : globalName_(globalName) {
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, globalName, &wl_seat_interface, std::min(version, kSeatVersion)));
    static const wl_seat_listener listener = {&Seat::onCapabilities, &Seat::onName};
    wl_seat_add_listener(seat_, &listener, this);
}

Seat::~Seat() {
    // The devices are released before the seat proxy they came from.
    keyboard_.reset();
    pointer_.reset();
    // The bound version decides whether the compositor can be told with release.
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(seat_);
    else wl_seat_destroy(seat_);
}

void Seat::startInput(Loop& loop, InputSink& sink) {
    loop_ = &loop;
    sink_ = &sink;
    applyCapabilities();
}

void Seat::stopInput() {
    keyboard_.reset();
    pointer_.reset();
    loop_ = nullptr;
    sink_ = nullptr;
}

void Seat::settleInput() {
    if (keyboard_) keyboard_->settle();
}

void Seat::onCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    auto* self = static_cast<Seat*>(data);
    self->capabilities_ = capabilities;
    self->applyCapabilities();
}

void Seat::onName(void*, wl_seat*, const char*) {}

void Seat::applyCapabilities() {
    // Until startInput sets a sink, capabilities_ is only kept.
    if (!sink_) return;
    const bool keyboard = (capabilities_ & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities_ & WL_SEAT_CAPABILITY_POINTER) != 0;
    // An existing device is kept. loop_ is always set together with sink_, so dereferencing it
    // here holds.
    if (keyboard && !keyboard_) keyboard_ = std::make_unique<Keyboard>(wl_seat_get_keyboard(seat_), *loop_, *sink_);
    // A capability that is withdrawn drops its device.
    if (!keyboard) keyboard_.reset();
    if (pointer && !pointer_) pointer_ = std::make_unique<Pointer>(wl_seat_get_pointer(seat_), *sink_);
    if (!pointer) pointer_.reset();
}

}  // namespace forms::wayland
