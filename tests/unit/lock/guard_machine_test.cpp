// The guard's state machine: one row a (phase, event) pair that matters, then the lives that
// string them together (a crash and the lock back, restarts that keep failing, a restarted
// program that lies about its end). Every platform's guard carries out what this answers.
#include "lock/guard_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lock/guard_telling.h"

using lock::GuardEventKind;
using lock::GuardPhase;
using namespace lock;

namespace {

// A state in just the given phase. The secret counts as held in every phase but Idle, and every
// other field keeps its GuardState default.
GuardState in(GuardPhase phase) {
    GuardState s;
    s.phase = phase;
    s.secretHeld = phase != GuardPhase::Idle;
    return s;
}

// Restoring with no program: a restart is due at `at`.
GuardState waitingToRestart(std::int64_t at, int failures = 0) {
    GuardState s = in(GuardPhase::Restoring);
    s.programRunning = false;
    s.restartAt = at;
    s.failures = failures;
    return s;
}

// Restoring with a restarted program that has not said its lock is up.
GuardState restartedAt(std::int64_t at, int failures = 0) {
    GuardState s = in(GuardPhase::Restoring);
    s.restarted = true;
    s.startedAt = at;
    s.failures = failures;
    return s;
}

// A restarted program that has said its lock is up, started at `at`. How long after that it dies
// decides whether its failures are forgotten (see the kSettledMs test below).
GuardState restartedAndLocked(std::int64_t at) {
    GuardState s = restartedAt(at);
    s.phase = GuardPhase::Locked;
    s.restartedLocked = true;
    return s;
}

// Whether the program that said its end is the first one or a restarted one decides what its death
// means; see the two ending rows below.
GuardState ending(bool restarted) {
    GuardState s = in(GuardPhase::Ending);
    s.restarted = restarted;
    return s;
}

// One transition: the step from `from` on `event` must reach `phase` with exactly the `actions`
// bits. The bits are compared as a whole, so an extra action fails the row too.
struct Row {
    const char* name;
    GuardState from;
    GuardEvent event;
    GuardPhase phase;
    unsigned actions;
};

// Giving back: input is let go, the cover hidden and the secret wiped, and the guard exits, all in
// one step.
constexpr unsigned kGiveBack = kLetInputGo | kHideCover | kWipeSecret | kExit;

}  // namespace

TEST(GuardMachine, PhaseTable) {
    // Rows worth noting: a restarted program that says Unlocked or its end before its lock is up
    // is refused and left in Restoring. Its death before the lock gives only kHoldInput, with no
    // abnormal end said. A restarted program that said its end must also exit 0 to reach Done;
    // otherwise it is restarted. The third failed restart in a row (failures already at 2) turns
    // to the last resort.
    const std::vector<Row> rows = {
        // What the program says.
        {"idle, a lock comes up", in(GuardPhase::Idle), {GuardEventKind::Locked, 0}, GuardPhase::Locked, 0},
        {"locked, another lock", in(GuardPhase::Locked), {GuardEventKind::Locked, 0}, GuardPhase::Locked, 0},
        {"locked, the lock put away", in(GuardPhase::Locked), {GuardEventKind::Unlocked, 0}, GuardPhase::Idle,
         kHideCover | kWipeSecret},
        {"locked, an ordinary end said", in(GuardPhase::Locked), {GuardEventKind::EndingSaid, 0}, GuardPhase::Ending,
         kLetInputGo | kHideCover},
        {"ending, a lock again", in(GuardPhase::Ending), {GuardEventKind::Locked, 0}, GuardPhase::Locked, 0},
        {"restoring, the new lock is up", restartedAt(0), {GuardEventKind::Locked, 5}, GuardPhase::HandingOver,
         kHandOver},
        {"restoring, the new program says no lock", restartedAt(0), {GuardEventKind::Unlocked, 5},
         GuardPhase::Restoring, kRefuseMessage},
        {"restoring, the new program says it ends", restartedAt(0), {GuardEventKind::EndingSaid, 5},
         GuardPhase::Restoring, kRefuseMessage},
        {"handing over, done", in(GuardPhase::HandingOver), {GuardEventKind::HandOverDone, 0}, GuardPhase::Locked,
         kLetInputGo | kSayBack},
        {"handing over, the lock said again", in(GuardPhase::HandingOver), {GuardEventKind::Locked, 0},
         GuardPhase::HandingOver, 0},
        {"locked, a stray hand-over done", in(GuardPhase::Locked), {GuardEventKind::HandOverDone, 0},
         GuardPhase::Locked, 0},
        // The program's end.
        {"idle, the program ends", in(GuardPhase::Idle), {GuardEventKind::ProgramGone, 0}, GuardPhase::Done, kGiveBack},
        {"locked, the program dies", in(GuardPhase::Locked), {GuardEventKind::ProgramGone, 0}, GuardPhase::Restoring,
         kSayAbnormalEnd | kHoldInput},
        {"handing over, the program dies", in(GuardPhase::HandingOver), {GuardEventKind::ProgramGone, 0},
         GuardPhase::Restoring, kSayAbnormalEnd | kHoldInput},
        {"ending, the first program ends", ending(false), {GuardEventKind::ProgramGone, 0}, GuardPhase::Done, kGiveBack},
        {"ending, a restarted one exits 0", ending(true), {GuardEventKind::ProgramGone, 0, true}, GuardPhase::Done,
         kGiveBack},
        {"ending, a restarted one dies", ending(true), {GuardEventKind::ProgramGone, 0, false}, GuardPhase::Restoring,
         kSayAbnormalEnd | kHoldInput},
        {"restoring, the restarted program dies before its lock", restartedAt(0), {GuardEventKind::ProgramGone, 10},
         GuardPhase::Restoring, kHoldInput},
        // Restarts and time.
        {"restoring, the restart is due", waitingToRestart(100), {GuardEventKind::Tick, 100}, GuardPhase::Restoring,
         kRestart},
        {"restoring, not yet", waitingToRestart(100), {GuardEventKind::Tick, 99}, GuardPhase::Restoring, 0},
        {"restoring, the restarted program too slow", restartedAt(0), {GuardEventKind::Tick, kLockUpWithinMs},
         GuardPhase::Restoring, kKillProgram},
        {"restoring, the restarted program still in time", restartedAt(0), {GuardEventKind::Tick, kLockUpWithinMs - 1},
         GuardPhase::Restoring, 0},
        {"locked, time passes", in(GuardPhase::Locked), {GuardEventKind::Tick, 1000000}, GuardPhase::Locked, 0},
        {"restoring, a restart failed", waitingToRestart(-1), {GuardEventKind::RestartFailed, 0},
         GuardPhase::Restoring, 0},
        {"restoring, the third failure in a row", waitingToRestart(-1, 2), {GuardEventKind::RestartFailed, 0},
         GuardPhase::LastResort, kLastResort},
        // The last resort.
        {"last resort, the right password", in(GuardPhase::LastResort), {GuardEventKind::PasswordRight, 0},
         GuardPhase::Done, kGiveBack},
        {"last resort, cannot be put up", in(GuardPhase::LastResort), {GuardEventKind::LastResortFailed, 0},
         GuardPhase::Restoring, 0},
        {"last resort, time passes", in(GuardPhase::LastResort), {GuardEventKind::Tick, 1000000},
         GuardPhase::LastResort, 0},
        {"locked, a password from nowhere", in(GuardPhase::Locked), {GuardEventKind::PasswordRight, 0},
         GuardPhase::Locked, 0},
        {"done stays done", in(GuardPhase::Done), {GuardEventKind::Locked, 0}, GuardPhase::Done, 0},
    };
    for (const Row& row : rows) {
        // Each row steps from its own fresh state; the rows do not chain, which the lives below
        // do.
        const GuardStep step = guardStep(row.from, row.event);
        EXPECT_EQ(step.state.phase, row.phase) << row.name;
        EXPECT_EQ(step.actions, row.actions) << row.name;
    }
}

namespace {
// Feeds events one after another, keeping the actions of each.
struct Life {
    GuardState state;
    std::vector<unsigned> actions;
    // Takes the step's state as the new state and keeps every step's actions, so a test can check
    // one answer and also read the whole history.
    unsigned feed(GuardEventKind kind, std::int64_t now, bool exitedZero = false) {
        const GuardStep step = guardStep(state, {kind, now, exitedZero});
        state = step.state;
        actions.push_back(step.actions);
        return step.actions;
    }
};
}  // namespace

TEST(GuardMachine, ACrashBringsTheSameLockBackAndHandsItOver) {
    Life life;
    life.feed(GuardEventKind::Locked, 0);
    EXPECT_EQ(life.feed(GuardEventKind::ProgramGone, 1000), kSayAbnormalEnd | kHoldInput);
    EXPECT_EQ(guardNextDue(life.state), 1000) << "the first restart is at once";
    EXPECT_TRUE(guardHolds(life.state));
    EXPECT_EQ(life.feed(GuardEventKind::Tick, 1000), kRestart);
    life.feed(GuardEventKind::RestartStarted, 1001);
    // Once the restart has started at 1001, the next wake is the deadline kLockUpWithinMs later.
    // By then the new lock must be up; the table's too-slow row kills the program at that point.
    EXPECT_EQ(guardNextDue(life.state), 1001 + kLockUpWithinMs);
    EXPECT_EQ(life.feed(GuardEventKind::Locked, 1200), kHandOver);
    // Input has been held since the death, and it is let go only when the hand-over is done, not
    // when the new lock first says it is up.
    EXPECT_EQ(life.feed(GuardEventKind::HandOverDone, 1210), kLetInputGo | kSayBack);
    EXPECT_EQ(life.state.phase, GuardPhase::Locked);
    EXPECT_EQ(guardNextDue(life.state), -1) << "nothing to wake for while the lock stands";
    // The right password in the restarted program: it says so, then exits 0.
    life.feed(GuardEventKind::EndingSaid, 5000);
    // The restarted program said its end first and then exits 0, so the guard gives everything
    // back instead of restarting again.
    EXPECT_EQ(life.feed(GuardEventKind::ProgramGone, 5001, true), kGiveBack);
}

TEST(GuardMachine, RestartsThatKeepFailingEndAtTheLastResortAndThePasswordStillWorks) {
    Life life;
    life.feed(GuardEventKind::Locked, 0);
    life.feed(GuardEventKind::ProgramGone, 0);
    std::int64_t now = 0;
    std::vector<std::int64_t> waits;
    // Each restart starts, then dies before its lock is up.
    while (life.state.phase == GuardPhase::Restoring) {
        now = guardNextDue(life.state);
        ASSERT_EQ(life.feed(GuardEventKind::Tick, now), kRestart);
        life.feed(GuardEventKind::RestartStarted, now);
        const std::int64_t before = now;
        life.feed(GuardEventKind::ProgramGone, now + 5);
        // The wait is measured from the death at before + 5: 100 after the first failed restart
        // and 200 after the second, matching restartDelayMs(1) and restartDelayMs(2). The third
        // death goes straight to the last resort, so no wait is pushed for it.
        if (life.state.phase == GuardPhase::Restoring) waits.push_back(guardNextDue(life.state) - before - 5);
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{100, 200}));
    EXPECT_EQ(life.state.phase, GuardPhase::LastResort);
    // The last resort is asked for by the step on the death that caused it, together with
    // kHoldInput.
    EXPECT_EQ(life.actions.back(), kHoldInput | kLastResort);
    EXPECT_EQ(guardNextDue(life.state), -1) << "no more restarts once the last resort is up";
    EXPECT_EQ(life.feed(GuardEventKind::PasswordRight, now + 100), kGiveBack);
}

TEST(GuardMachine, ALastResortThatCannotBePutUpKeepsRestarting) {
    Life life;
    // Two failures already: one more RestartFailed reaches the last resort, which then fails to
    // come up.
    life.state = waitingToRestart(-1, 2);
    life.feed(GuardEventKind::RestartFailed, 0);
    ASSERT_EQ(life.state.phase, GuardPhase::LastResort);
    life.feed(GuardEventKind::LastResortFailed, 0);
    EXPECT_EQ(life.state.phase, GuardPhase::Restoring);
    EXPECT_GT(guardNextDue(life.state), 0);
    // Tried once: further failures keep restarting, spaced out to at most 5 s.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(life.feed(GuardEventKind::RestartFailed, 0), 0u);
    EXPECT_EQ(life.state.phase, GuardPhase::Restoring);
    // At time 0 the failures have grown past 6, so the delay sits at its 5000 cap, and no step
    // asks for the last resort again (every step's actions are 0).
    EXPECT_EQ(guardNextDue(life.state), 5000);
}

TEST(GuardMachine, ARestartedLockThatLivedLongCountsAsWorking) {
    Life life;
    life.state = restartedAndLocked(0);
    life.state.failures = 2;
    // Started at 0 and dying at exactly kSettledMs counts as a lock that worked: failures go back
    // to 0 and the restart is due at once. Dying 1 ms earlier counts as one more failure, taking
    // the count from 1 to 2.
    life.feed(GuardEventKind::ProgramGone, kSettledMs);
    EXPECT_EQ(life.state.failures, 0);
    EXPECT_EQ(guardNextDue(life.state), kSettledMs) << "settled: the restart is at once again";

    life.state = restartedAndLocked(0);
    life.state.failures = 1;
    life.feed(GuardEventKind::ProgramGone, kSettledMs - 1);
    EXPECT_EQ(life.state.failures, 2);
}

TEST(GuardMachine, RestartDelaysDoubleToACap) {
    // The delay is 0 with no failures; otherwise it is 100, doubled for each further failure. So 6
    // gives 100 x 32 = 3200, and 7 would give 6400, which is capped at 5000.
    EXPECT_EQ(restartDelayMs(0), 0);
    EXPECT_EQ(restartDelayMs(1), 100);
    EXPECT_EQ(restartDelayMs(2), 200);
    EXPECT_EQ(restartDelayMs(6), 3200);
    EXPECT_EQ(restartDelayMs(7), 5000);
    EXPECT_EQ(restartDelayMs(1000), 5000);
}

TEST(GuardTelling, TellsChangesOnceAndTheEndOnce) {
    lock::GuardTelling<int> telling;
    // follow answers what, if anything, to tell the guard about the lock now shown, and told marks
    // that answer as sent. guardLost asks again for whatever a new guard must hear. After
    // endingOrdinarily has answered true once, nothing more is told.
    EXPECT_EQ(telling.follow(std::nullopt), lock::Tell::Nothing) << "a new guard knows no lock";
    EXPECT_EQ(telling.follow(1), lock::Tell::Lock);
    telling.told();
    EXPECT_TRUE(telling.guardKnowsLock());
    EXPECT_EQ(telling.follow(1), lock::Tell::Nothing);
    EXPECT_EQ(telling.follow(2), lock::Tell::Lock) << "another lock (a new password, new windows)";
    EXPECT_EQ(telling.guardLost(), lock::Tell::Lock) << "what was not told yet goes to the new guard";
    telling.told();
    EXPECT_EQ(telling.follow(std::nullopt), lock::Tell::NoLock);
    telling.told();
    EXPECT_FALSE(telling.guardKnowsLock());
    EXPECT_TRUE(telling.endingOrdinarily());
    EXPECT_FALSE(telling.endingOrdinarily()) << "the end is told once";
    EXPECT_EQ(telling.follow(3), lock::Tell::Nothing) << "nothing after the end";
    EXPECT_EQ(telling.guardLost(), lock::Tell::Nothing);

    lock::GuardTelling<int> resumed;
    // A resumed program starts as if lock 0 were already told, so only a change from it gets told.
    resumed.assumeTold(0);
    EXPECT_TRUE(resumed.guardKnowsLock()) << "the launcher or the guard told it already";
    EXPECT_EQ(resumed.follow(std::nullopt), lock::Tell::NoLock) << "whatever the program shows first is told";
}

TEST(StartLimit, SoManyAMinute) {
    // Three starts fit in any 60000 ms. At 59999 the start at 0 still counts; at 60000 it has left
    // the minute; at 60005 the starts at 10, 20 and 60000 fill it again.
    lock::StartLimit limit(3);
    EXPECT_TRUE(limit.take(0));
    EXPECT_TRUE(limit.take(10));
    EXPECT_TRUE(limit.take(20));
    EXPECT_FALSE(limit.take(59999));
    EXPECT_TRUE(limit.take(60000)) << "the first has left the minute";
    EXPECT_FALSE(limit.take(60005));
}
