#pragma once
// The lock guard's decisions, with no Windows header so they are built and tested everywhere.
// The guard stands behind a lock: when the program goes without saying it ends ordinarily
// while a lock screen is up, Windows' own lock goes on at once and the same lock is started
// again; while a lock screen is up and another program has held the foreground past a short
// bound (Task Manager started from the secure screen, a window in a band above ours), Windows'
// own lock goes on too. Never weaker: the guard knows no way to let the desktop go.
#include <cstdint>

namespace forms::win32 {

enum class Foreground {
    Nobody,   // no window has it (Windows' own secure or lock screen is up, or a moment between two)
    Ours,     // the program's or the guard's
    Another,  // a window of another process
};

enum class AfterProgram {
    Leave,              // an ordinary end, or no lock screen was up: the guard ends
    LockAndStartAgain,  // Windows' lock at once, then the same lock in a new program
};

class GuardPolicy {
public:
    // How long another program may hold the foreground over a lock screen before Windows'
    // lock goes on; the program takes the foreground back within milliseconds when it can.
    static constexpr std::int64_t kForegroundBoundMs = 2000;

    void lockShown(bool shown);  // the program said a lock screen is up, or that none is
    void endingOrdinarily() { ordinaryEnd_ = true; }
    bool lockShown() const { return lockShown_ && !ordinaryEnd_; }

    // The program's process has gone.
    AfterProgram programGone() const;
    // Looked at now and then while the program runs: true when Windows' lock must go on now.
    bool foregroundSeen(Foreground who, std::int64_t now);

private:
    bool lockShown_ = false;
    bool ordinaryEnd_ = false;
    bool anotherHolds_ = false;
    std::int64_t anotherSince_ = 0;
};

}  // namespace forms::win32
