// The lock screens' monitor: the primary one, else the first; the root when RandR names none.
#include <gtest/gtest.h>

#include <vector>

#include "forms/x11/lock/monitors.h"

namespace {

using forms::x11::chooseLockMonitor;
using forms::x11::MonitorInfo;
using forms::x11::Rect;

// The fallback rectangle is 3000 wide, a width no listed monitor has, so a case that gets the root
// cannot pass by matching a monitor.
const Rect kRoot{0, 0, 3000, 1000};

// Read the cases in order: the primary beats an earlier monitor, the first listed is used when
// none is primary, and a monitor with either side zero is skipped even when it is primary. Only
// when nothing with a size is left does the root come back.
TEST(LockMonitor, PrimaryFirstThenFirstListedThenRoot) {
    struct Case {
        const char* what;
        std::vector<MonitorInfo> monitors;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"no monitors: the root", {}, kRoot},
        {"one monitor", {{{0, 0, 1280, 1024}, false}}, {0, 0, 1280, 1024}},
        {"the primary one, not the first",
         {{{0, 0, 1280, 1024}, false}, {{1280, 0, 1920, 1080}, true}},
         {1280, 0, 1920, 1080}},
        {"none primary: the first", {{{1920, 0, 1080, 1920}, false}, {{0, 0, 1920, 1080}, false}}, {1920, 0, 1080, 1920}},
        {"a monitor of no size never", {{{0, 0, 0, 0}, true}, {{0, 0, 800, 600}, false}}, {0, 0, 800, 600}},
        {"only monitors of no size: the root", {{{0, 0, 0, 600}, true}}, kRoot},
    };
    // The list goes in as a pointer and a count. For the empty case the count is 0, and the root
    // is expected.
    for (const Case& c : cases)
        EXPECT_EQ(chooseLockMonitor(c.monitors.data(), static_cast<int>(c.monitors.size()), kRoot), c.expected)
            << c.what;
}

}  // namespace
