#pragma once
// The guard of a Wayland session lock. The compositor keeps the session locked when the program
// dies, and shows nothing of the session meanwhile; the guard watches the program and starts it
// again with the same lock, which takes the session over and takes the same password.
//
// When restarts keep failing, the guard's last resort takes the compositor's lock itself: a
// helper of its own (karvelo98-last-resort, last_resort_word.h) locks the session anew, as the
// compositor lets a new locker do once the last one died, and asks on every output for the
// password, which ends it. A helper that ends abnormally is started again (soon at first, then
// at most every 5 s); one the compositor will not let lock hands back to the restarts, which go
// on with their back-off. A locked session is never left with nothing of ours that takes the
// password.
#include <cstdint>

#include "forms/posix/guard/guard_core.h"
#include "forms/posix/guard/last_resort_helper.h"

namespace forms::guard {

class SessionLockGuard final : public GuardCore {
public:
    SessionLockGuard(int programSocket, const char* launcherPath) : GuardCore(programSocket, launcherPath, 0) {}

private:
    int screenFd() const override { return helper_.fd(); }
    // The helper's socket closing is its end, read in turn(); the compositor's end is the
    // helper's to see.
    bool screenGone(short) const override { return false; }
    void turn() override;
    int screenTimeoutMs() const override;
    int lastResort() override;

    void startHelper();
    void onHelperWord(int word);

    LastResortHelper helper_;
    std::int64_t helperDueAt_ = -1;    // when the helper is started again (-1: not due)
    std::int64_t helperStartedAt_ = -1;
    int helperFailures_ = 0;           // abnormal ends in a row
};

// The line said when restarts keep failing under a session lock.
inline constexpr const char* kSessionStaysLockedLine =
    "karvelo98: the lock cannot be started again; the compositor keeps the session locked. To get back in, "
    "switch to a text console and run the same lock line again with this session's WAYLAND_DISPLAY and "
    "XDG_RUNTIME_DIR\n";

}  // namespace forms::guard
