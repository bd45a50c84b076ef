#pragma once
// Spaces out the lock's attempts to take back what another client keeps taking (the keyboard
// focus) or holds (a grab): the first attempt after a quiet spell is made at once, each one
// after it waits twice as long as the last (up to a longest wait), so two programs that both
// insist never spin each other, and a lock that cannot have its way costs next to nothing.
#include <chrono>

namespace forms::x11 {

class RetryBackoff {
public:
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;

    // first: the wait after the first attempt; longest: the most it grows to; quiet: attempts
    // this far apart start over with no wait (more than longest, or a fight that goes on
    // would start over too).
    RetryBackoff(Ms first, Ms longest, Ms quiet) : first_(first), longest_(longest), quiet_(quiet) {}

    // Whether an attempt may be made now; when it may, it counts as made.
    bool attempt(Clock::time_point now);
    // When the next attempt may be made.
    Clock::time_point nextAt() const { return next_; }
    // What was taken back is held again: the next attempt starts over.
    void reset() { made_ = false; }

private:
    Ms first_, longest_, quiet_;
    Ms wait_{0};
    bool made_ = false;
    Clock::time_point last_{};
    Clock::time_point next_{};
};

}  // namespace forms::x11
