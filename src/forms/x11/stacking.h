#pragma once
// Keeping windows above every other client's: a lock screen over everything (pop-up
// notifications included), a topmost window over ordinary ones. The server stacks top-level
// windows; when another client's window comes above one of ours that must stay on top, ours
// are raised again, in order. Raising is rate-limited, so two programs that both insist on
// the top cannot spin each other.
#include "forms/x11/xlib.h"

#include <chrono>
#include <vector>

namespace forms::x11 {

class Stacking {
public:
    explicit Stacking(Display* display) : display_(display) {}

    // keepAbove: bottom to top, the windows to keep over all others; ours: every window of
    // ours (another of our windows above does not count as covering). Returns whether it raised.
    bool restack(const std::vector<Window>& keepAbove, const std::vector<Window>& ours);
    // The last restack found ours covered and held back its raise for the rate limit: a
    // later try is owed, since no further event may come to ask for one.
    bool deferred() const { return deferred_; }

private:
    Display* display_;
    std::chrono::steady_clock::time_point windowStart_{};
    int raisesInWindow_ = 0;
    bool deferred_ = false;
};

}  // namespace forms::x11
