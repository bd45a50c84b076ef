#pragma once
// One output's lock surface: sized by the compositor's configure (a configure of zero size is
// waited out, never answered with a buffer), its buffers by the output's scale, two of them so
// one is drawn while the compositor shows the other. Only what changed is drawn again and
// reported damaged, and no frame is drawn before the compositor has shown the one before.
// Covered first, then drawn: the first configure is answered at once with the scene's ground
// colour alone, sent before anything else is done, so every output is covered while the form's
// fonts load; the scene itself is drawn at the next render.
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <memory>

#include "forms/wayland/client/output.h"
#include "forms/wayland/draw/rect.h"

struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace forms::wayland {

class Connection;
class Scene;
class ShmBuffer;

class LockSurface {
public:
    LockSurface(Connection& connection, ext_session_lock_v1* lock, Output& output, Scene& scene);
    ~LockSurface();
    LockSurface(const LockSurface&) = delete;
    LockSurface& operator=(const LockSurface&) = delete;

    Output& output() const { return output_; }
    wl_surface* surface() const { return surface_; }
    Scene& scene() const { return *scene_; }
    // Shows another scene (all of the surface drawn again, unless both are the same one colour:
    // an output's second buffer is made only when something on it changes).
    void setScene(Scene& scene);
    // The surface's size as configured (zero until a configure with a size came).
    PixelSize size() const { return size_; }
    // Whether a frame of it has been committed.
    bool shown() const { return committed_; }

    // That part (surface-local logical pixels) must be drawn again.
    void invalidate(const Rect& area);
    void invalidateAll();
    // The output's scale changed: new buffers, all of it drawn again.
    void rescale();
    // Draws and commits what changed, when it may (configured, a buffer free, the last frame
    // shown); otherwise it draws once it may.
    void render();

private:
    struct Slot {
        std::unique_ptr<ShmBuffer> buffer;
        Rect stale;  // what in it is older than the surface's content
    };
    static void onConfigure(void* data, ext_session_lock_surface_v1* surface, std::uint32_t serial,
                            std::uint32_t width, std::uint32_t height);
    static void onFrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void onBufferReleased(void* data);
    void cover();
    void commit(Slot& slot);
    Slot* freeSlot();
    Rect whole() const { return {0, 0, size_.width, size_.height}; }

    Connection& connection_;
    Output& output_;
    Scene* scene_;
    wl_surface* surface_ = nullptr;
    ext_session_lock_surface_v1* lockSurface_ = nullptr;
    wl_callback* frame_ = nullptr;
    PixelSize size_;
    int scale_ = 1;
    std::uint32_t ackSerial_ = 0;
    bool ackDue_ = false;
    bool committed_ = false;
    Rect damage_;  // changed since the last commit
    std::array<Slot, 2> slots_;
};

}  // namespace forms::wayland
