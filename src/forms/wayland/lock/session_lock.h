#pragma once
// One request to lock the session (ext-session-lock-v1) and its surfaces, one per output. The
// session counts as locked only once the compositor says `locked`; `finished` (another locker
// holds the session, the compositor refused, or it ended the lock its own way) may come at
// any moment. Ending it: unlock_and_destroy when the compositor said locked, destroy when
// not. Dropped without either (the program failing), the compositor keeps the session locked.
#include <functional>
#include <memory>
#include <vector>

#include "forms/wayland/lock/lock_surface.h"

struct ext_session_lock_v1;

namespace forms::wayland {

class Connection;
class Output;
class Scene;

class SessionLock {
public:
    enum class State { Asked, Locked, Finished, Ended };

    explicit SessionLock(Connection& connection);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    State state() const { return state_; }
    // Told once, from the compositor's events.
    std::function<void()> onLocked;
    std::function<void(bool wasLocked)> onFinished;

    // A surface for the output, showing the scene; none twice for one output.
    LockSurface& cover(Output& output, Scene& scene);
    // The output went: its surface goes first.
    void uncover(const Output& output);
    LockSurface* surfaceOn(const Output& output) const;
    LockSurface* surfaceOf(const wl_surface* surface) const;
    const std::vector<std::unique_ptr<LockSurface>>& surfaces() const { return surfaces_; }

    // Gives the session back (only once locked): the surfaces go, then the lock. The caller
    // makes a round trip, so that the compositor has done it before the program goes on.
    void unlock();
    // Ends a lock the compositor never said locked (asked, or finished): nothing stays behind.
    void withdraw();
    // The program ends leaving the lock (a termination signal under it): nothing more is said,
    // not even a withdrawal of a lock not yet said locked, so the compositor keeps the session
    // locked as after a crash, and the guard brings the lock back.
    void leave() { left_ = true; }

private:
    static void onLockedEvent(void* data, ext_session_lock_v1* lock);
    static void onFinishedEvent(void* data, ext_session_lock_v1* lock);

    Connection& connection_;
    ext_session_lock_v1* lock_ = nullptr;
    State state_ = State::Asked;
    bool wasLocked_ = false;
    bool left_ = false;
    std::vector<std::unique_ptr<LockSurface>> surfaces_;
};

}  // namespace forms::wayland
