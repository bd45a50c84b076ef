// The guard's own session lock (forms/wayland/last_resort/last_resort_lock.h) against the tests'
// compositor: it covers every output, one that comes later too; what it tells the guard follows
// what the compositor did (refused, ended the lock itself); and a compositor that goes away is
// no word for the guard (which starts it again). (Its keys and password: the Wayland lock suites,
// on real compositors.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "fake_compositor.h"
#include "forms/posix/guard/last_resort_word.h"
#include "forms/wayland/last_resort/last_resort_lock.h"

namespace forms::wayland {
namespace {

using testing::FakeCompositor;
using State = FakeCompositor::State;
using namespace std::chrono_literals;

class LastResortTest : public ::testing::Test {
protected:
    LastResortTest() {
        lock::LockRecord record;
        record.password = "pw";
        record.passwordLength = 2;
        held.store(record);
    }
    // A lock still running when a test failed is ended by its compositor going away.
    ~LastResortTest() override {
        if (word.valid() && word.wait_for(0s) != std::future_status::ready)
            compositor.run([&](State& s) { compositor.disconnect(s); });
    }
    // The lock runs on a thread of its own until it tells the guard its word.
    void start() {
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("WAYLAND_SOCKET", std::to_string(compositor.takeClientFd()).c_str(), 1);
        word = std::async(std::launch::async, [this] {
            LastResortLock screen(held);
            return screen.run();
        });
    }
    template <class Pred>
    bool serverSees(Pred pred) {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!compositor.read<bool>([&](State& s) { return pred(s); })) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    char wordWithin(std::chrono::seconds limit) {
        if (word.wait_for(limit) != std::future_status::ready) return '?';
        return word.get();
    }
    static bool everyOutputShown(State& s) {
        for (auto& output : s.outputs) {
            bool shown = false;
            for (auto& ls : s.lockSurfaces)
                if (ls->output == output.get() && !ls->gone && !ls->surface->commits.empty()) shown = true;
            if (!shown) return false;
        }
        return true;
    }

    FakeCompositor compositor;
    lock::HeldLock held;
    std::future<char> word;
};

TEST_F(LastResortTest, CoversEveryOutputThenTellsTheCompositorsOwnEnd) {
    compositor.run([&](State& s) { compositor.addOutput(s, 800, 600, 2); });
    start();
    ASSERT_TRUE(serverSees([](State& s) { return s.lockedSent && everyOutputShown(s); }));
    compositor.run([&](State& s) { compositor.addOutput(s, 640, 480); });
    ASSERT_TRUE(serverSees(everyOutputShown)) << "an output that came later is not covered";
    const auto scaled = compositor.read<FakeCompositor::Commit>([](State& s) {
        for (auto& ls : s.lockSurfaces)
            if (ls->output->scale == 2) return ls->surface->commits.back();
        return FakeCompositor::Commit{};
    });
    EXPECT_EQ(scaled.width, 1600);
    EXPECT_EQ(scaled.scale, 2);
    // Nothing but the password gives the session back: the lock stands until the compositor ends it.
    EXPECT_EQ(word.wait_for(200ms), std::future_status::timeout);
    EXPECT_EQ(compositor.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }), FakeCompositor::LockEnd::None);
    compositor.run([&](State& s) { compositor.sendFinished(s); });
    EXPECT_EQ(wordWithin(5s), forms::guard::kLastResortFinished);
}

TEST_F(LastResortTest, ARefusedLockIsSaidAndWithdrawn) {
    compositor.run([](State& s) { s.answer = FakeCompositor::Answer::Refuse; });
    start();
    EXPECT_EQ(wordWithin(5s), forms::guard::kLastResortRefused);
    EXPECT_EQ(compositor.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }),
              FakeCompositor::LockEnd::Destroyed);
}

TEST_F(LastResortTest, ACompositorThatGoesIsNoWordForTheGuard) {
    start();
    ASSERT_TRUE(serverSees([](State& s) { return s.lockedSent && everyOutputShown(s); }));
    compositor.run([&](State& s) { compositor.disconnect(s); });
    // No word (neither given back nor ended by the compositor): the guard starts its lock again.
    EXPECT_EQ(wordWithin(5s), 0);
}

}  // namespace
}  // namespace forms::wayland
