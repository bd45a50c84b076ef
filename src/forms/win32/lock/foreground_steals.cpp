/*
 * Counts foreground steals within a sliding five-second window.
 */
#include "forms/win32/lock/foreground_steals.h"

namespace forms::win32 {

bool ForegroundSteals::taken(std::int64_t now) {
    at_.push_back(now);
    while (!at_.empty() && at_.front() <= now - kWindowMs) at_.pop_front();
    // An eleventh steal within the window returns true.
    if (at_.size() <= kMostSteals) return false;
    at_.clear();
    return true;
}

}  // namespace forms::win32
