// Taking back the focus (or a grab) another client keeps taking: at once after a quiet spell,
// then twice as long a wait each time up to the longest, and at once again after a quiet spell.
#include <gtest/gtest.h>

#include <vector>

#include "forms/x11/lock/retry_backoff.h"

namespace {

using forms::x11::RetryBackoff;
using Ms = std::chrono::milliseconds;

struct Try {
    int atMs;
    bool allowed;
};

void expectTries(RetryBackoff& backoff, const std::vector<Try>& tries) {
    const RetryBackoff::Clock::time_point start{};
    for (const Try& t : tries)
        EXPECT_EQ(backoff.attempt(start + Ms(t.atMs)), t.allowed) << "attempt at " << t.atMs << " ms";
}

TEST(RetryBackoff, WaitsDoubleUpToTheLongest) {
    RetryBackoff backoff(Ms(20), Ms(100), Ms(500));
    // A client that takes the focus back every millisecond asks for an attempt each time.
    expectTries(backoff, {{0, true},    {1, false},   {19, false},  {20, true},   {59, false}, {60, true},
                          {139, false}, {140, true},  {239, false}, {240, true},  {339, false},
                          {340, true},  {440, true}});
    EXPECT_EQ(backoff.nextAt() - RetryBackoff::Clock::time_point{}, Ms(540));
}

TEST(RetryBackoff, StartsOverAfterAQuietSpellOrAReset) {
    RetryBackoff backoff(Ms(20), Ms(100), Ms(500));
    expectTries(backoff, {{0, true}, {20, true}, {60, true}, {140, true}});
    // Nothing to take back for the quiet spell: the next loss is answered at once, then 20 ms on.
    expectTries(backoff, {{640, true}, {650, false}, {660, true}});
    backoff.reset();
    expectTries(backoff, {{661, true}, {670, false}, {681, true}});
}

}  // namespace
