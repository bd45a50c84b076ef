/*
 * Puts the Loop interface on FLTK's descriptor watching: each descriptor is given to Fl::add_fd
 * once, with this object as data. The static onReadable then looks up the descriptor's current
 * callback in watchers_.
 */
#include "forms/wayland/fltk_loop.h"

#include <FL/Fl.H>

namespace forms::wayland {

FltkLoop::~FltkLoop() {
    for (const auto& [fd, watcher] : watchers_) Fl::remove_fd(fd);
}

void FltkLoop::watch(int fd, std::function<void()> onReadable) {
    // Watching a known descriptor again only replaces its callback, so FLTK never holds a second
    // registration for it.
    const bool known = watchers_.count(fd) != 0;
    watchers_[fd] = std::move(onReadable);
    if (!known) Fl::add_fd(fd, FL_READ, &FltkLoop::onReadable, this);
}

void FltkLoop::unwatch(int fd) {
    // Descriptors this loop never watched are not removed from FLTK.
    if (watchers_.erase(fd) != 0) Fl::remove_fd(fd);
}

void FltkLoop::onReadable(int fd, void* data) {
    auto* self = static_cast<FltkLoop*>(data);
    const auto it = self->watchers_.find(fd);
    if (it == self->watchers_.end()) return;
    // A watcher may unwatch itself: it runs from a copy.
    const std::function<void()> watcher = it->second;
    watcher();
}

}  // namespace forms::wayland
