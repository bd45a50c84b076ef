#include "lock/guard_machine.h"

namespace lock {
namespace {

bool programSaysLockUp(GuardPhase phase) {
    return phase == GuardPhase::Locked || phase == GuardPhase::HandingOver;
}

// One more restart in a row that did not bring the lock back; the last resort once they are
// too many (put up once: if it cannot be, restarts go on).
void failedRestart(GuardStep& step, std::int64_t now) {
    GuardState& s = step.state;
    ++s.failures;
    if (s.failures >= kRestartsBeforeLastResort && !s.lastResortTried) {
        s.lastResortTried = true;
        s.phase = GuardPhase::LastResort;
        s.restartAt = -1;
        step.actions |= kLastResort;
        return;
    }
    s.restartAt = now + restartDelayMs(s.failures);
}

GuardStep onProgramGone(const GuardState& from, const GuardEvent& event) {
    GuardStep step{from, 0};
    GuardState& s = step.state;
    const bool wasRestarted = from.restarted;
    // A restarted program's last word counts only with an ordinary exit; the first program's
    // exit status is not the guard's to know (it is not the guard's child).
    const bool exitedWell = !wasRestarted || event.exitedZero;
    const bool settled = wasRestarted && from.restartedLocked && event.now - from.startedAt >= kSettledMs;
    s.programRunning = false;
    s.restarted = false;
    s.restartedLocked = false;
    s.startedAt = -1;

    if (from.phase == GuardPhase::Ending && exitedWell) {
        s.phase = GuardPhase::Done;
        step.actions = kLetInputGo | kHideCover | kWipeSecret | kExit;
        return step;
    }
    const bool lockKnown = programSaysLockUp(from.phase) || from.phase == GuardPhase::Restoring ||
                           (from.phase == GuardPhase::Ending && from.secretHeld);
    if (!lockKnown) {
        s.phase = GuardPhase::Done;
        step.actions = kLetInputGo | kHideCover | kWipeSecret | kExit;
        return step;
    }
    // An abnormal end under a lock: the screen and the input are held at once, the lock comes back.
    if (from.phase != GuardPhase::Restoring) step.actions |= kSayAbnormalEnd;
    step.actions |= kHoldInput;
    s.phase = GuardPhase::Restoring;
    if (settled || !wasRestarted) {
        s.failures = 0;
        s.restartAt = event.now + restartDelayMs(0);
    } else {
        failedRestart(step, event.now);
    }
    return step;
}

}  // namespace

std::int64_t restartDelayMs(int failures) {
    if (failures <= 0) return 0;
    std::int64_t delay = 100;
    for (int i = 1; i < failures && delay < 5000; ++i) delay *= 2;
    return delay < 5000 ? delay : 5000;
}

GuardStep guardStep(const GuardState& from, const GuardEvent& event) {
    GuardStep step{from, 0};
    GuardState& s = step.state;
    const GuardPhase phase = from.phase;
    if (phase == GuardPhase::Done) return step;

    switch (event.kind) {
        case GuardEventKind::Locked:
            if (!from.programRunning) return step;
            s.secretHeld = true;
            if (phase == GuardPhase::Restoring) {
                // The new program's lock is up above the guard's cover: the input goes to it.
                s.phase = GuardPhase::HandingOver;
                s.restartedLocked = true;
                s.lastResortTried = false;
                step.actions = kHandOver;
            } else if (phase != GuardPhase::HandingOver) {
                s.phase = GuardPhase::Locked;
            }
            return step;

        case GuardEventKind::Unlocked:
            if (!from.programRunning) return step;
            // A restarted program has nothing to put away before its lock is up: the lock it
            // stands for is still due.
            if (phase == GuardPhase::Restoring) {
                step.actions = kRefuseMessage;
                return step;
            }
            s.phase = GuardPhase::Idle;
            s.secretHeld = false;
            step.actions = kHideCover | kWipeSecret;
            return step;

        case GuardEventKind::EndingSaid:
            if (!from.programRunning) return step;
            if (phase == GuardPhase::Restoring) {
                step.actions = kRefuseMessage;
                return step;
            }
            s.phase = GuardPhase::Ending;
            step.actions = kLetInputGo | kHideCover;
            return step;

        case GuardEventKind::ProgramGone:
            if (!from.programRunning) return step;
            return onProgramGone(from, event);

        case GuardEventKind::RestartStarted:
            if (phase != GuardPhase::Restoring) return step;
            s.programRunning = true;
            s.restarted = true;
            s.restartedLocked = false;
            s.startedAt = event.now;
            s.restartAt = -1;
            return step;

        case GuardEventKind::RestartFailed:
            if (phase != GuardPhase::Restoring) return step;
            failedRestart(step, event.now);
            return step;

        case GuardEventKind::HandOverDone:
            if (phase != GuardPhase::HandingOver) return step;
            s.phase = GuardPhase::Locked;
            step.actions = kLetInputGo | kSayBack;
            return step;

        case GuardEventKind::LastResortFailed:
            if (phase != GuardPhase::LastResort) return step;
            s.phase = GuardPhase::Restoring;
            s.restartAt = event.now + restartDelayMs(s.failures);
            return step;

        case GuardEventKind::PasswordRight:
            if (phase != GuardPhase::LastResort) return step;
            s.phase = GuardPhase::Done;
            s.secretHeld = false;
            step.actions = kLetInputGo | kHideCover | kWipeSecret | kExit;
            return step;

        case GuardEventKind::Tick:
            if (phase != GuardPhase::Restoring) return step;
            if (!from.programRunning && from.restartAt >= 0 && event.now >= from.restartAt) {
                s.restartAt = -1;
                step.actions = kRestart;
            } else if (from.programRunning && from.restarted && !from.restartedLocked &&
                       event.now >= from.startedAt + kLockUpWithinMs) {
                // Its end is then seen as any other, and counted as a failed restart.
                step.actions = kKillProgram;
            }
            return step;
    }
    return step;
}

std::int64_t guardNextDue(const GuardState& s) {
    if (s.phase != GuardPhase::Restoring) return -1;
    if (!s.programRunning) return s.restartAt;
    if (s.restarted && !s.restartedLocked) return s.startedAt + kLockUpWithinMs;
    return -1;
}

}  // namespace lock
