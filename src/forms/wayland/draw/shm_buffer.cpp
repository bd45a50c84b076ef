/*
 * make creates a memfd, sizes and seals it and maps it. It shares the memory through a single-use
 * wl_shm pool as an XRGB8888 wl_buffer, and wraps the same memory in a cairo RGB24 image surface,
 * so what cairo draws is what the compositor reads. onRelease, the buffer's listener with the
 * object as its data, clears busy and calls released. The destructor frees the cairo surface, the
 * buffer and the mapping.
 */
#include "forms/wayland/draw/shm_buffer.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace forms::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // wl_shm takes the pool's size as an int32.
    if (bytes > INT32_MAX) return nullptr;
    const int fd = memfd_create("karvelo98-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    std::unique_ptr<ShmBuffer> b(new ShmBuffer);
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    // The compositor may not shrink what it maps under us.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // Once these are set, a failure below returns null and the destructor frees what was made.
    b->pixels_ = pixels;
    b->bytes_ = bytes;
    b->width_ = width;
    b->height_ = height;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    // Opaque pixels: cairo's RGB24 is wl_shm's XRGB8888, which every compositor takes.
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The pool and the fd can go once the buffer exists; the memory stays mapped in pixels_.
    wl_shm_pool_destroy(pool);
    close(fd);
    // One listener serves every buffer; the data pointer tells them apart.
    static const wl_buffer_listener listener = {&ShmBuffer::onRelease};
    wl_buffer_add_listener(b->buffer_, &listener, b.get());
    b->surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width,
                                                      height, stride);
    if (cairo_surface_status(b->surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
    return b;
}

ShmBuffer::~ShmBuffer() {
    if (surface_) cairo_surface_destroy(surface_);
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pixels_) munmap(pixels_, bytes_);
}

void ShmBuffer::onRelease(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->busy_ = false;
    // released is optional; busy is cleared either way.
    if (self->released) self->released(self->releasedData);
}

}  // namespace forms::wayland
