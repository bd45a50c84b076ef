#pragma once
// The lock guard's decisions, with no Windows header so they are built and tested everywhere.
// The guard stands behind a lock: when the program goes without saying it ends ordinarily
// while a lock screen is up, Windows' own lock goes on at once and the same lock is started
// again; while a lock screen is up and other programs have held the foreground for more than
// a second of the last five, however often the lock took it back in between (Task Manager
// started from the secure screen, a window in a band above ours, a program that keeps taking
// the foreground back), Windows' own lock goes on too. Never weaker: the guard knows no way to
// let the desktop go.
#include <cstdint>
#include <deque>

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
    // How long other programs may hold the foreground over a lock screen, in all, within the
    // last kForegroundWindowMs, before Windows' lock goes on; the program takes the foreground
    // back within milliseconds when it can.
    static constexpr std::int64_t kForegroundBoundMs = 1000;
    static constexpr std::int64_t kForegroundWindowMs = 5000;
    // The longest time one look stands for: a guard that was held up does not count the time
    // it did not look.
    static constexpr std::int64_t kLongestLookMs = 250;

    void lockShown(bool shown);  // the program said a lock screen is up, or that none is
    void endingOrdinarily() { ordinaryEnd_ = true; }
    bool lockShown() const { return lockShown_ && !ordinaryEnd_; }

    // The program's process has gone.
    AfterProgram programGone() const;
    // Looked at a few times a second while the program runs: true when Windows' lock must go
    // on now. The time from one look to the next counts for whoever held the foreground at the
    // first of them.
    bool foregroundSeen(Foreground who, std::int64_t now);

private:
    struct Held {
        std::int64_t from;
        std::int64_t to;
    };
    void forgetForeground();

    bool lockShown_ = false;
    bool ordinaryEnd_ = false;
    bool looked_ = false;
    Foreground lastWho_ = Foreground::Nobody;
    std::int64_t lastLook_ = 0;
    // The spans other programs held the foreground within the window, oldest first.
    std::deque<Held> held_;
};

}  // namespace forms::win32
