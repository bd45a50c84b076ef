/*
 * Lets an attempt through at once after a quiet spell, then doubles the wait after each allowed
 * attempt, up to longest_.
 */
#include "forms/x11/lock/retry_backoff.h"

#include <algorithm>

namespace forms::x11 {

bool RetryBackoff::attempt(Clock::time_point now) {
    if (!made_ || now - last_ >= quiet_) {
        wait_ = first_;
    } else if (now < next_) {
        return false;
    }
    made_ = true;
    last_ = now;
    next_ = now + wait_;
    wait_ = std::min(wait_ * 2, longest_);
    return true;
}

}  // namespace forms::x11
