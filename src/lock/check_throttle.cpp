#include "lock/check_throttle.h"

#include <algorithm>

namespace lock {

void CheckThrottle::forgetIfIdle(std::int64_t now) {
    if (tried_ && now - lastTry_ >= kForgetAfterMs) wrongInARow_ = 0;
}

std::int64_t CheckThrottle::delayFor(std::int64_t now) {
    forgetIfIdle(now);
    if (wrongInARow_ < kFreeTries) return 0;
    // The fourth check in a row waits one second, each further one twice as long as the last.
    const int doublings = std::min(wrongInARow_ - kFreeTries, 15);
    return std::min(kFirstDelayMs << doublings, kLongestDelayMs);
}

void CheckThrottle::checked(bool lockEnded, std::int64_t now) {
    forgetIfIdle(now);
    wrongInARow_ = lockEnded ? 0 : wrongInARow_ + 1;
    lastTry_ = now;
    tried_ = true;
}

}  // namespace lock
