#pragma once
// How often other programs take the foreground from a lock screen. The lock takes it back
// within milliseconds each time, so a program that keeps taking it holds it only in short
// bursts, which a few looks a second can miss; the lock itself is told of each one. Too many
// within a few seconds, and Windows' own lock goes on. No Windows header.
#include <cstdint>
#include <deque>

namespace forms::win32 {

class ForegroundSteals {
public:
    static constexpr std::size_t kMostSteals = 10;
    static constexpr std::int64_t kWindowMs = 5000;

    // Another program took the foreground now: true when Windows' lock must go on. Counted
    // afresh after that, as after Windows' unlock.
    bool taken(std::int64_t now);
    void forget() { at_.clear(); }

private:
    std::deque<std::int64_t> at_;
};

}  // namespace forms::win32
