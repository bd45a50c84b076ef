#pragma once
// The lock guard's life, apart from any window system: what it does when the program says a
// lock screen is up, when the program goes, when a restart it made works or fails, and when the
// password is typed at its last resort. Each platform's guard is a shell that feeds it events
// and carries out the actions it returns: holding the input (X11: its cover and grabs; Windows:
// Windows' own lock; Wayland: nothing, the compositor holds the session), starting the program
// again with the same lock, and its last resort once restarts keep failing (X11: its own
// password prompt; Windows: Windows' lock, the desktop put back; Wayland: the compositor's lock).
//
// Pure and plain: no clock of its own (every event carries the time), no allocation, nothing
// of the C++ runtime (the X11 guard links none).
#include <cstdint>

namespace lock {

enum class GuardPhase {
    Idle,         // the program runs with no lock screen up: nothing to bring back
    Locked,       // the program runs with a lock screen up; the guard knows that lock
    Ending,       // the program said it ends ordinarily
    Restoring,    // the program went under a lock: the guard holds, a new program is due or starting
    HandingOver,  // the new program's lock is up: the input goes over to it
    LastResort,   // the lock could not be brought back: the platform's last resort holds
    Done,         // nothing is held any more: the guard ends
};

enum class GuardEventKind {
    Locked,           // the program says a lock screen is up (the shell has stored the lock)
    Unlocked,         // the program says none is up
    EndingSaid,       // the program says it ends ordinarily
    ProgramGone,      // the program's process has ended (exitedZero: with status 0)
    RestartStarted,   // a Restart action started a new program
    RestartFailed,    // a Restart action could not start one
    HandOverDone,     // the new program holds the input itself
    LastResortFailed, // the last resort could not be put up: keep trying restarts
    PasswordRight,    // the right password was typed at the last resort
    Tick,             // time passed (a due time of nextDue came)
};

struct GuardEvent {
    GuardEventKind kind;
    std::int64_t now = 0;
    bool exitedZero = false;  // ProgramGone only
};

// What the shell does, in this order when several are asked at once.
enum GuardAction : unsigned {
    kRefuseMessage = 1u << 0,  // the message changes nothing: count and report it
    kSayAbnormalEnd = 1u << 1, // the program ended abnormally; the lock is kept and brought back
    kHoldInput = 1u << 2,      // take the screen and the input now (and keep them)
    kKillProgram = 1u << 3,    // the restarted program has not brought its lock up in time
    kRestart = 1u << 4,        // start the program again with the stored lock
    kHandOver = 1u << 5,       // the new lock is up: its cover below it, the input offered to it
    kLetInputGo = 1u << 6,     // the guard no longer holds the input
    kSayBack = 1u << 7,        // the lock is back and holds the input
    kHideCover = 1u << 8,      // nothing of the guard's on the screen any more
    kWipeSecret = 1u << 9,     // forget the lock
    kLastResort = 1u << 10,    // restarts failed: put up the platform's last resort
    kExit = 1u << 11,          // the guard's work is done (status 0)
};

struct GuardState {
    GuardPhase phase = GuardPhase::Idle;
    int failures = 0;               // restarts in a row that did not bring the lock back
    bool lastResortTried = false;   // put up once, or found impossible once
    bool secretHeld = false;        // a lock is stored
    bool restarted = false;         // the program running now is one the guard started
    bool programRunning = true;     // a program is there to hear from
    bool restartedLocked = false;   // that program said its lock is up
    std::int64_t restartAt = -1;    // when the next restart is due (Restoring, no program)
    std::int64_t startedAt = -1;    // when the running restarted program was started
};

struct GuardStep {
    GuardState state;
    unsigned actions = 0;
};

// Restarts in a row that failed before the last resort is put up.
inline constexpr int kRestartsBeforeLastResort = 3;
// A restarted program that has not said its lock is up by then is ended and started again.
inline constexpr std::int64_t kLockUpWithinMs = 15000;
// A restarted lock that lived at least this long before it ended counts as having worked.
inline constexpr std::int64_t kSettledMs = 10000;
// The wait before the next restart after `failures` failed ones in a row: none for the first,
// then 100 ms doubling to 5 s, so a lock that cannot come back costs a bounded rate of tries.
std::int64_t restartDelayMs(int failures);

GuardStep guardStep(const GuardState& state, const GuardEvent& event);

// When the next Tick is due (-1: no time matters now).
std::int64_t guardNextDue(const GuardState& state);

// Whether a lock is being kept on the screen by the guard right now.
inline bool guardHolds(const GuardState& state) {
    return state.phase == GuardPhase::Restoring || state.phase == GuardPhase::LastResort;
}

}  // namespace lock
