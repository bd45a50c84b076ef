// The password check's gate: free checks at once, then waits; a press while one waits joins
// it; what the timer brings back is what was pressed; the right password always gets through.
#include "lock/check_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Records each due time the gate arms and counts each disarm, so the tests can read what the gate
// asked of its timer without a real clock.
struct RecordedTimer final : lock::CheckTimer {
    std::vector<std::int64_t> armed;
    int disarmed = 0;
    void armAt(std::int64_t dueMs) override { armed.push_back(dueMs); }
    void disarm() override { ++disarmed; }
};
}  // namespace

TEST(CheckGate, WaitsAfterThreeWrongAndJoinsPresses) {
    RecordedTimer timer;
    lock::CheckGate<int> gate(timer);
    std::int64_t now = 0;
    for (int i = 0; i < lock::CheckThrottle::kFreeTries; ++i) {
        ASSERT_EQ(gate.press(i, now), lock::Press::RunNow);
        gate.checked(false, now);
    }
    // After kFreeTries wrong checks at time 0, the next press waits and the timer is armed for 0 +
    // 1000 ms, the first throttled wait. The press at 10 ms joins that wait instead of arming the
    // timer again.
    EXPECT_EQ(gate.press(7, now), lock::Press::Waits);
    EXPECT_EQ(gate.press(8, now + 10), lock::Press::Joined);
    ASSERT_EQ(timer.armed, (std::vector<std::int64_t>{1000}));
    int pressed = -1;
    EXPECT_FALSE(gate.due(999, pressed)) << "an early wake-up runs nothing";
    EXPECT_EQ(timer.armed.back(), 1000) << "and arms the timer again";
    ASSERT_TRUE(gate.due(1000, pressed));
    EXPECT_EQ(pressed, 7) << "the first press is the one that runs; the joined one added nothing";
    EXPECT_FALSE(gate.due(1001, pressed)) << "it runs once";
    gate.checked(true, 1000);
    EXPECT_EQ(gate.press(9, 1001), lock::Press::RunNow) << "after the right password no wait";
}

TEST(CheckGate, CancelledWaitRunsNothing) {
    RecordedTimer timer;
    lock::CheckGate<int> gate(timer);
    // Wrong checks alone, with no press before them, are enough to make the next press wait.
    for (int i = 0; i < lock::CheckThrottle::kFreeTries; ++i) gate.checked(false, 0);
    ASSERT_EQ(gate.press(1, 0), lock::Press::Waits);
    gate.cancel();
    EXPECT_EQ(timer.disarmed, 1);
    int pressed = 0;
    EXPECT_FALSE(gate.due(100000, pressed));
    // -1 is what dueAt reports when no wait is pending.
    EXPECT_EQ(gate.dueAt(), -1);
}
