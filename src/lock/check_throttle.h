#pragma once
// How long a lock screen's password check waits on a real backend. A few wrong passwords in a
// row cost nothing; past that each check waits, one second doubling to at most thirty, so that
// a program guessing through the keyboard gets a handful of tries a minute while a person who
// mistypes twice never notices. A check is only ever delayed, never refused: the right password
// typed at any time still ends the lock once its check runs. The headless runtime does not use
// this: its scenario files check at once.
#include <cstdint>

namespace lock {

class CheckThrottle {
public:
    static constexpr int kFreeTries = 3;                       // wrong in a row before any wait
    static constexpr std::int64_t kFirstDelayMs = 1000;
    static constexpr std::int64_t kLongestDelayMs = 30000;
    static constexpr std::int64_t kForgetAfterMs = 5 * 60 * 1000;  // no try for this long: start afresh

    // How long a check asked for at `now` waits before it runs (0: at once).
    std::int64_t delayFor(std::int64_t now);
    // The check ran at `now`; `lockEnded` when it gave the desktop back (the right password).
    void checked(bool lockEnded, std::int64_t now);

private:
    void forgetIfIdle(std::int64_t now);

    int wrongInARow_ = 0;
    std::int64_t lastTry_ = 0;
    bool tried_ = false;
};

}  // namespace lock
