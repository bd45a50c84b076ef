#pragma once
// Keeping windows above every other client's window of the same parent: the lock windows at
// the top of their lock layer (or of the root, without Composite), a topmost window over
// ordinary ones. When another client's window comes above one of ours that must stay on top,
// ours are raised again, in order; windows below ours (the guard's cover under the lock
// windows) stay where they are. Raising is rate-limited, so two programs that both insist on
// the top cannot spin each other: ordinary windows modestly, lock windows only far past the
// rate at which a person could see a flicker.
#include "forms/x11/shared/xlib.h"

#include <chrono>
#include <vector>

namespace forms::x11 {

class Stacking {
public:
    Stacking(Display* display, int maxRaisesPerSecond) : display_(display), maxRaises_(maxRaisesPerSecond) {}

    // parent: whose children are stacked (the root or a lock layer); keepAbove: bottom to top,
    // the windows to keep over all others; ours: every window of ours (another of our windows
    // above does not count as covering). Returns whether it raised.
    bool restack(Window parent, const std::vector<Window>& keepAbove, const std::vector<Window>& ours);
    // The last restack found ours covered and held back its raise for the rate limit: a
    // later try is owed, since no further event may come to ask for one.
    bool deferred() const { return deferred_; }
    // The other windows the last restack found above ours, bottom to top.
    const std::vector<Window>& covering() const { return covering_; }

private:
    Display* display_;
    int maxRaises_;
    std::chrono::steady_clock::time_point windowStart_{};
    int raisesInWindow_ = 0;
    bool deferred_ = false;
    std::vector<Window> covering_;
};

}  // namespace forms::x11
