/*
 * Checks how CheckThrottle turns wrong password checks into a wait before the next check. delayFor
 * gives the wait at a given time, and checked records each result. A right password, or
 * kForgetAfterMs of idling, starts the count afresh, and the waits are capped at 30 s.
 */
#include "lock/check_throttle.h"

#include <gtest/gtest.h>

#include <vector>

using lock::CheckThrottle;

namespace {

// Wrong checks one after another, each asked for as soon as the last one ran: the wait each
// one had before it ran.
std::vector<std::int64_t> waitsForWrongChecks(CheckThrottle& throttle, int count, std::int64_t& now) {
    std::vector<std::int64_t> waits;
    for (int i = 0; i < count; ++i) {
        const std::int64_t wait = throttle.delayFor(now);
        waits.push_back(wait);
        now += wait;
        throttle.checked(false, now);
    }
    return waits;
}

}  // namespace

TEST(CheckThrottle, ThreeFreeTriesThenDoublingToThirtySeconds) {
    CheckThrottle throttle;
    std::int64_t now = 1000;
    const auto waits = waitsForWrongChecks(throttle, 12, now);
    // Three free checks, then 1000 ms doubling with each wrong check; 16000 would double to 32000,
    // which is capped at 30000.
    const std::vector<std::int64_t> expected{0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000};
    EXPECT_EQ(waits, expected);
}

TEST(CheckThrottle, RightPasswordOrFiveIdleMinutesStartAfresh) {
    struct Case {
        const char* name;
        bool lockEnded;
        std::int64_t idleMs;
        std::int64_t expectedWait;
    };
    const Case cases[] = {
        {"right password", true, 0, 0},
        {"wrong, then 5 minutes idle", false, CheckThrottle::kForgetAfterMs, 0},
        {"wrong, then just under 5 minutes", false, CheckThrottle::kForgetAfterMs - 1, 8000},
    };
    for (const auto& c : cases) {
        CheckThrottle throttle;
        std::int64_t now = 0;
        waitsForWrongChecks(throttle, 5, now);  // the next wrong one would wait 4 s
        // The sixth check, after its wait, is the one whose result each case sets. When it is
        // wrong and the idle time is under kForgetAfterMs, the seventh check waits 8000, the next
        // step of the doubling.
        now += throttle.delayFor(now);
        throttle.checked(c.lockEnded, now);
        now += c.idleMs;
        EXPECT_EQ(throttle.delayFor(now), c.expectedWait) << c.name;
    }
}

TEST(CheckThrottle, GuessingLoopGetsAHandfulOfTriesAMinute) {
    CheckThrottle throttle;
    std::int64_t now = 0;
    int tries = 0;
    while (now < 60000) {
        // Trace: waits of 0, 0, 0, 1000, 2000, 4000, 8000, 16000 and 30000 bring now to 61000
        // after the ninth try, which ends the loop at 9 tries.
        now += throttle.delayFor(now);
        throttle.checked(false, now);
        ++tries;
    }
    EXPECT_LE(tries, 10);
}
