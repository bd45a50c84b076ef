#pragma once
// The one way a lock screen's password check is let through, on every backend and at the
// guard's own prompt. A press asks for a check; after a few wrong passwords in a row the check
// waits (check_throttle.h). A press while one waits joins it: it is never dropped and never
// run twice. The check that runs after a wait reads the text as it is when the wait is over,
// so what was typed meanwhile counts and the right password always ends the lock.
//
// The gate asks its backend for one thing only: a timer, armed for when the waiting check is
// due. What is pending (which button, pressed how) is the backend's own, kept here until due.
// Header-only, no allocation: the guards use it too.
#include <cstdint>

#include "lock/check_throttle.h"

namespace lock {

class CheckTimer {
public:
    // The waiting check is due at this time on the backend's clock (milliseconds).
    virtual void armAt(std::int64_t dueMs) = 0;
    virtual void disarm() = 0;

protected:
    ~CheckTimer() = default;
};

enum class Press {
    RunNow,  // the check runs at once: the caller runs it, then says checked()
    Waits,   // it waits for the timer
    Joined,  // one was waiting already: this press is that check
};

template <class Pending>
class CheckGate {
public:
    explicit CheckGate(CheckTimer& timer) : timer_(timer) {}

    Press press(const Pending& what, std::int64_t now) {
        if (waiting_) return Press::Joined;
        const std::int64_t wait = throttle_.delayFor(now);
        if (wait <= 0) return Press::RunNow;
        waiting_ = true;
        pending_ = what;
        dueAt_ = now + wait;
        timer_.armAt(dueAt_);
        return Press::Waits;
    }

    // The timer fired at `now`: true, with what was pressed, when the waiting check runs now
    // (the caller runs it, then says checked()).
    bool due(std::int64_t now, Pending& what) {
        if (!waiting_) return false;
        if (now < dueAt_) {
            timer_.armAt(dueAt_);
            return false;
        }
        waiting_ = false;
        what = pending_;
        pending_ = Pending{};
        return true;
    }

    // A check ran; lockEnded when it gave the desktop back (the right password).
    void checked(bool lockEnded, std::int64_t now) { throttle_.checked(lockEnded, now); }

    // The lock screen went (ended, or taken away): nothing waits for it any more.
    void cancel() {
        if (!waiting_) return;
        waiting_ = false;
        pending_ = Pending{};
        timer_.disarm();
    }

    bool waiting() const { return waiting_; }
    // When the waiting check is due; -1 when none waits.
    std::int64_t dueAt() const { return waiting_ ? dueAt_ : -1; }

private:
    CheckTimer& timer_;
    CheckThrottle throttle_;
    bool waiting_ = false;
    Pending pending_{};
    std::int64_t dueAt_ = 0;
};

}  // namespace lock
