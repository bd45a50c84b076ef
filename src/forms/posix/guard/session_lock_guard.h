#pragma once
// The guard of a Wayland session lock. The compositor keeps the session locked when the program
// dies, and shows nothing of the session meanwhile; this guard has no screen of its own: it
// watches the program and starts it again with the same lock, which takes the session over and
// takes the same password. When restarts keep failing, the session stays locked by the
// compositor, never open, and the guard says how to get back in.
#include "forms/posix/guard/guard_core.h"

namespace forms::guard {

class SessionLockGuard final : public GuardCore {
public:
    SessionLockGuard(int programSocket, const char* launcherPath) : GuardCore(programSocket, launcherPath, 0) {}

private:
    int lastResort() override;
};

// The line said when restarts keep failing under a session lock.
inline constexpr const char* kSessionStaysLockedLine =
    "karvelo98: the lock cannot be started again; the compositor keeps the session locked. To get back in, "
    "switch to a text console and run the same lock line again with this session's WAYLAND_DISPLAY and "
    "XDG_RUNTIME_DIR\n";

}  // namespace forms::guard
