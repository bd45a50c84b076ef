#pragma once
// A wake-up of the event loop at a given moment of the steady clock, for the runtime's timers.
// FLTK's own timeouts shorten every wait set from a timeout callback by how late that callback
// ran, so a timer that re-arms from its own tick fires before it is due, finds nothing to run
// and sleeps again: two wakeups a tick. A timerfd set to the absolute moment never fires early.
#include <chrono>
#include <functional>

namespace forms::x11 {

class DueTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit DueTimer(std::function<void()> onDue);
    ~DueTimer();
    DueTimer(const DueTimer&) = delete;
    DueTimer& operator=(const DueTimer&) = delete;

    // Calls onDue from the event loop once `at` has passed (at once when it already has).
    void armAt(Clock::time_point at);
    void disarm();

private:
    static void onReadable(int fd, void* data);
    static void onFallback(void* data);

    std::function<void()> onDue_;
    int fd_ = -1;  // -1: no timerfd to be had, FLTK's timeouts stand in
    Clock::time_point fallbackAt_{};
};

}  // namespace forms::x11
