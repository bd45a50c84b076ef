#include "forms/posix/guard/session_lock_guard.h"

namespace forms::guard {

int SessionLockGuard::lastResort() {
    say(kSessionStaysLockedLine);
    // Nothing is left for the guard to do: the compositor holds the session.
    return 1;
}

}  // namespace forms::guard
