#include "forms/win32/guard/guard_policy.h"

#include <algorithm>

namespace forms::win32 {

void GuardPolicy::lockShown(bool shown) {
    lockShown_ = shown;
    if (!shown) forgetForeground();
}

AfterProgram GuardPolicy::programGone() const {
    return lockShown() ? AfterProgram::LockAndStartAgain : AfterProgram::Leave;
}

void GuardPolicy::forgetForeground() {
    looked_ = false;
    held_.clear();
}

bool GuardPolicy::foregroundSeen(Foreground who, std::int64_t now) {
    if (!lockShown()) {
        forgetForeground();
        return false;
    }
    if (looked_ && lastWho_ == Foreground::Another && now > lastLook_)
        held_.push_back({std::max(lastLook_, now - kLongestLookMs), now});
    looked_ = true;
    lastWho_ = who;
    lastLook_ = now;
    const std::int64_t since = now - kForegroundWindowMs;
    while (!held_.empty() && held_.front().to <= since) held_.pop_front();
    std::int64_t total = 0;
    for (const Held& h : held_) total += h.to - std::max(h.from, since);
    if (total <= kForegroundBoundMs) return false;
    // Counted afresh from here: after Windows' unlock the window may still be there, and the
    // lock goes on again only once other programs have held the foreground a whole bound more.
    held_.clear();
    return true;
}

}  // namespace forms::win32
