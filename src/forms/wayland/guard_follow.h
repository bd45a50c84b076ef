#pragma once
// The guard behind a session lock (forms/posix/session_guard_link.h) follows the lock: it is
// told the lock once the compositor says the session is locked, that none is up when the
// session is given back, and the program's ordinary end. An end by a fault is not told: the
// compositor keeps the session locked and the guard brings the same lock back.
#include "forms/posix/session_guard_link.h"
#include "forms/wayland/wayland_backend.h"
#include "startup/program.h"

namespace forms::wayland {

class GuardFollow {
public:
    // guardFd: the guard that started this program (-1: one is started at the first lock).
    GuardFollow(int guardFd, karvelo::Program& program, WaylandBackend& backend);
    // After the program's loop: an ordinary end is told.
    void programEnded();

private:
    void lockChanged(bool locked);

    karvelo::Program& program_;
    WaylandBackend& backend_;
    forms::posix::SessionGuardLink link_;
};

}  // namespace forms::wayland
