#include "forms/wayland/lock/lock_surface.h"

#include <cairo.h>

#include "ext-session-lock-v1-client.h"
#include "forms/wayland/client/connection.h"
#include "forms/wayland/draw/scene.h"
#include "forms/wayland/draw/shm_buffer.h"

namespace forms::wayland {

LockSurface::LockSurface(Connection& connection, ext_session_lock_v1* lock, Output& output, Scene& scene)
    : connection_(connection), output_(output), scene_(&scene), scale_(output.scale()) {
    surface_ = wl_compositor_create_surface(connection.compositor());
    lockSurface_ = ext_session_lock_v1_get_lock_surface(lock, surface_, output.proxy());
    static const ext_session_lock_surface_v1_listener listener = {&LockSurface::onConfigure};
    ext_session_lock_surface_v1_add_listener(lockSurface_, &listener, this);
}

LockSurface::~LockSurface() {
    if (frame_) wl_callback_destroy(frame_);
    ext_session_lock_surface_v1_destroy(lockSurface_);
    wl_surface_destroy(surface_);
}

void LockSurface::setScene(Scene& scene) {
    const auto before = scene_->solidColour();
    scene_ = &scene;
    if (before && before == scene.solidColour()) return;
    if (size_.width > 0) scene_->sized(size_);
    invalidateAll();
}

void LockSurface::invalidate(const Rect& area) {
    const Rect r = area.intersected(whole());
    if (r.empty()) return;
    damage_ = damage_.united(r);
    for (Slot& slot : slots_) slot.stale = slot.stale.united(r);
}

void LockSurface::invalidateAll() { invalidate(whole()); }

void LockSurface::rescale() {
    if (output_.scale() == scale_) return;
    scale_ = output_.scale();
    for (Slot& slot : slots_) slot.buffer.reset();
    invalidateAll();
}

void LockSurface::onConfigure(void* data, ext_session_lock_surface_v1*, std::uint32_t serial, std::uint32_t width,
                              std::uint32_t height) {
    auto* self = static_cast<LockSurface*>(data);
    // A surface of no size can show no buffer: it waits for a configure that gives one (and
    // answers only that one: acking consumes the older ones).
    if (width == 0 || height == 0) return;
    self->ackSerial_ = serial;
    self->ackDue_ = true;
    const PixelSize size{static_cast<int>(width), static_cast<int>(height)};
    if (size != self->size_) {
        self->size_ = size;
        self->scene_->sized(size);
        for (Slot& slot : self->slots_) slot.buffer.reset();
        self->invalidateAll();
    }
    if (!self->committed_ && !self->scene_->solidColour()) self->cover();
    else self->render();
}

void LockSurface::cover() {
    Slot* slot = freeSlot();
    if (!slot) return render();
    cairo_t* cr = cairo_create(slot->buffer->surface());
    setColour(cr, scene_->groundColour());
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(slot->buffer->surface());
    commit(*slot);
    // Of one colour, as a ground output's: let go once committed. All of the scene is still
    // to be drawn (damage_), into a new buffer.
    slot->buffer.reset();
    // Sent now: what follows (the scene, its fonts) may take a while.
    wl_display_flush(connection_.display());
}

LockSurface::Slot* LockSurface::freeSlot() {
    const int width = size_.width * scale_, height = size_.height * scale_;
    for (Slot& slot : slots_) {
        if (slot.buffer && slot.buffer->busy()) continue;
        if (!slot.buffer || slot.buffer->width() != width || slot.buffer->height() != height) {
            slot.buffer = ShmBuffer::make(connection_.shm(), width, height);
            if (!slot.buffer) return nullptr;
            slot.buffer->released = &LockSurface::onBufferReleased;
            slot.buffer->releasedData = this;
            slot.stale = whole();
        }
        return &slot;
    }
    return nullptr;
}

void LockSurface::render() {
    if (size_.width <= 0 || frame_) return;
    // A configure of the same size still wants its answer; otherwise only a change draws.
    if (damage_.empty() && !ackDue_) return;
    Slot* slot = freeSlot();
    if (!slot) return;
    cairo_t* cr = cairo_create(slot->buffer->surface());
    cairo_scale(cr, scale_, scale_);
    const Rect area = slot->stale;
    if (!area.empty()) {
        cairo_rectangle(cr, area.x, area.y, area.w, area.h);
        cairo_clip(cr);
        scene_->paint(cr, area, size_);
    }
    cairo_destroy(cr);
    cairo_surface_flush(slot->buffer->surface());
    slot->stale = {};

    frame_ = wl_surface_frame(surface_);
    static const wl_callback_listener listener = {&LockSurface::onFrameDone};
    wl_callback_add_listener(frame_, &listener, this);
    commit(*slot);
    damage_ = {};
    // A surface of one colour is drawn once: its buffer is let go as soon as it is committed,
    // as the protocol allows for a buffer whose memory is no longer written. The compositor
    // keeps showing what it was handed; a change draws into a new one.
    if (scene_->solidColour()) slot->buffer.reset();
}

void LockSurface::commit(Slot& slot) {
    if (ackDue_) ext_session_lock_surface_v1_ack_configure(lockSurface_, ackSerial_);
    ackDue_ = false;
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, slot.buffer->buffer(), 0, 0);
    const Rect damage = committed_ ? damage_.scaled(scale_) : whole().scaled(scale_);
    wl_surface_damage_buffer(surface_, damage.x, damage.y, damage.w, damage.h);
    wl_surface_commit(surface_);
    slot.buffer->handOver();
    committed_ = true;
}

void LockSurface::onFrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<LockSurface*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    self->render();
}

void LockSurface::onBufferReleased(void* data) { static_cast<LockSurface*>(data)->render(); }

}  // namespace forms::wayland
