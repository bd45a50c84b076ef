#pragma once
// One frame's pixels in memory the compositor shares: a memfd mapped here, handed over as a
// wl_buffer, drawn into through a cairo image surface. Busy from the moment it is attached
// until the compositor releases it; never drawn into while busy.
#include <wayland-client.h>

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace forms::wayland {

class ShmBuffer {
public:
    // Width and height in buffer pixels; null when the memory or the buffer cannot be had.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool busy() const { return busy_; }
    // Attached to a surface: the compositor has it until it says otherwise.
    void handOver() { busy_ = true; }
    // Called when the compositor has let go of it.
    void (*released)(void* data) = nullptr;
    void* releasedData = nullptr;

private:
    ShmBuffer() = default;
    static void onRelease(void* data, wl_buffer* buffer);

    wl_buffer* buffer_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    void* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
    bool busy_ = false;
};

}  // namespace forms::wayland
