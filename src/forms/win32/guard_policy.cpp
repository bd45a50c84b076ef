#include "forms/win32/guard_policy.h"

namespace forms::win32 {

void GuardPolicy::lockShown(bool shown) {
    lockShown_ = shown;
    if (!shown) anotherHolds_ = false;
}

AfterProgram GuardPolicy::programGone() const {
    return lockShown() ? AfterProgram::LockAndStartAgain : AfterProgram::Leave;
}

bool GuardPolicy::foregroundSeen(Foreground who, std::int64_t now) {
    if (!lockShown() || who != Foreground::Another) {
        anotherHolds_ = false;
        return false;
    }
    if (!anotherHolds_) {
        anotherHolds_ = true;
        anotherSince_ = now;
        return false;
    }
    if (now - anotherSince_ < kForegroundBoundMs) return false;
    // Counted afresh from here: after Windows' unlock the window may still be there, and the
    // lock goes on again only once it has held the foreground a whole bound more.
    anotherSince_ = now;
    return true;
}

}  // namespace forms::win32
