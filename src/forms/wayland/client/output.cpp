/*
 * Tracks one output from the events of its wl_output proxy and, when a manager is given, its
 * xdg-output proxy. The listeners write mode, scale, transform, name and logical size straight
 * into the Output, and done marks it ready and calls the done callback. The logical size prefers
 * xdg-output's value and is otherwise worked out from the current mode.
 */
#include "forms/wayland/client/output.h"

#include <algorithm>

#include "xdg-output-unstable-v1-client.h"

namespace forms::wayland {

PixelSize logicalSizeOf(PixelSize mode, int scale, std::int32_t transform) {
    // A scale of 0 or below counts as 1. For example, mode 3840x2160 with scale 2 and transform 1
    // gives 1920x1080, which is then swapped to 1080x1920.
    const int s = std::max(1, scale);
    PixelSize out{mode.width / s, mode.height / s};
    // The odd transforms turn the output a quarter (with or without flipping it).
    if (transform & 1) std::swap(out.width, out.height);
    return out;
}

// The listeners reach the output's private state through this friend.
struct OutputEvents {
    static void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t transform) {
        static_cast<Output*>(data)->transform_ = transform;
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                     std::int32_t) {
        // Only the current mode is kept; the other modes listed are ignored.
        if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->mode_ = {width, height};
    }
    static void done(void* data, wl_output*) { static_cast<Output*>(data)->onDone(); }
    static void scale(void* data, wl_output*, std::int32_t factor) {
        static_cast<Output*>(data)->scale_ = std::max(1, factor);
    }
    static void name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name_ = name ? name : ""; }
    static void description(void*, wl_output*, const char*) {}

    static void xdgPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
    static void xdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->logical_ = {width, height};
    }
    // Before version 3 xdg-output has a done of its own; from 3 on wl_output's covers both.
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
};

// Field order follows wl_output_listener: geometry, mode, done, scale, name, description.
const wl_output_listener Output::kListener = {OutputEvents::geometry, OutputEvents::mode, OutputEvents::done,
                                              OutputEvents::scale,    OutputEvents::name, OutputEvents::description};

namespace {
const zxdg_output_v1_listener kXdgListener = {OutputEvents::xdgPosition, OutputEvents::xdgSize, OutputEvents::xdgDone,
                                              OutputEvents::xdgName, OutputEvents::xdgDescription};
}  // namespace

Output::Output(wl_registry* registry, std::uint32_t globalName, std::uint32_t version)
    : globalName_(globalName), version_(std::min<std::uint32_t>(version, 4)) {
    output_ = static_cast<wl_output*>(wl_registry_bind(registry, globalName, &wl_output_interface, version_));
    wl_output_add_listener(output_, &kListener, this);
}

Output::~Output() {
    if (xdgOutput_) zxdg_output_v1_destroy(xdgOutput_);
    // Bound versions that have release tell the compositor as well; older ones only destroy the
    // proxy.
    if (version_ >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(output_);
    else wl_output_destroy(output_);
}

void Output::describeWith(zxdg_output_manager_v1* manager) {
    // A null manager means none is offered. A second call changes nothing.
    if (!manager || xdgOutput_) return;
    xdgOutput_ = zxdg_output_manager_v1_get_xdg_output(manager, output_);
    zxdg_output_v1_add_listener(xdgOutput_, &kXdgListener, this);
}

PixelSize Output::logicalSize() const {
    // xdg-output's size is used only once both sides are positive.
    if (logical_.width > 0 && logical_.height > 0) return logical_;
    return logicalSizeOf(mode_, scale_, transform_);
}

void Output::settleWithoutDone() {
    // Runs only for outputs that lack done and only once; the others wait for the event.
    if (version_ < WL_OUTPUT_DONE_SINCE_VERSION && !ready_) onDone();
}

void Output::onDone() {
    ready_ = true;
    if (done) done(*this);
}

}  // namespace forms::wayland
