#include "forms/wayland/lock/session_lock.h"

#include <algorithm>

#include "ext-session-lock-v1-client.h"
#include "forms/wayland/client/connection.h"

namespace forms::wayland {

SessionLock::SessionLock(Connection& connection) : connection_(connection) {
    lock_ = ext_session_lock_manager_v1_lock(connection.lockManager());
    static const ext_session_lock_v1_listener listener = {&SessionLock::onLockedEvent, &SessionLock::onFinishedEvent};
    ext_session_lock_v1_add_listener(lock_, &listener, this);
}

SessionLock::~SessionLock() {
    if (!left_ && (state_ == State::Asked || state_ == State::Finished)) withdraw();
    // Still locked here only when the program fails or leaves the lock (or the compositor is
    // gone): the lock object is let go on this side alone, nothing said (its destroy would be a
    // protocol error), and the compositor keeps the session locked.
    surfaces_.clear();
    if (lock_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
}

LockSurface& SessionLock::cover(Output& output, Scene& scene) {
    if (LockSurface* s = surfaceOn(output)) return *s;
    surfaces_.push_back(std::make_unique<LockSurface>(connection_, lock_, output, scene));
    return *surfaces_.back();
}

void SessionLock::uncover(const Output& output) {
    std::erase_if(surfaces_, [&output](const auto& s) { return &s->output() == &output; });
}

LockSurface* SessionLock::surfaceOn(const Output& output) const {
    for (const auto& s : surfaces_)
        if (&s->output() == &output) return s.get();
    return nullptr;
}

LockSurface* SessionLock::surfaceOf(const wl_surface* surface) const {
    for (const auto& s : surfaces_)
        if (s->surface() == surface) return s.get();
    return nullptr;
}

void SessionLock::unlock() {
    if (state_ != State::Locked) return;
    surfaces_.clear();
    ext_session_lock_v1_unlock_and_destroy(lock_);
    lock_ = nullptr;
    state_ = State::Ended;
}

void SessionLock::withdraw() {
    if (!lock_ || state_ == State::Locked) return;
    surfaces_.clear();
    ext_session_lock_v1_destroy(lock_);
    lock_ = nullptr;
    state_ = State::Ended;
}

void SessionLock::onLockedEvent(void* data, ext_session_lock_v1*) {
    auto* self = static_cast<SessionLock*>(data);
    if (self->state_ != State::Asked) return;
    self->state_ = State::Locked;
    self->wasLocked_ = true;
    if (self->onLocked) self->onLocked();
}

void SessionLock::onFinishedEvent(void* data, ext_session_lock_v1*) {
    auto* self = static_cast<SessionLock*>(data);
    if (self->state_ == State::Ended || self->state_ == State::Finished) return;
    const bool wasLocked = self->wasLocked_;
    // After `locked` the object may still only go by unlock_and_destroy: the compositor has
    // already given the session up, so that is what ends it here.
    if (self->state_ == State::Locked) {
        self->unlock();
    } else {
        self->state_ = State::Finished;
        self->withdraw();
    }
    self->state_ = State::Finished;
    if (self->onFinished) self->onFinished(wasLocked);
}

}  // namespace forms::wayland
