#pragma once
// The guard's one loop: it sleeps in poll, with no timeout, while the program lives and
// nothing happens; it wakes for what the program says, for the program's end (its process
// ending, or its socket closing) and for what another client does to its covers.
//
// The program tells it when a lock screen is up (with the lock and its windows), when none is
// up any more, and when it ends ordinarily. Only the program's own messages count: the kernel
// names every message's sender (sender.h), and a message from any other process, or one not
// exactly as the program writes it (messages.h), changes nothing and is counted and reported.
// The program ends when its process ends, whoever else holds a copy of its socket.
//
// An end without that last word is an abnormal end: with a lock screen up, the guard's cover
// is already under it and so is what the screen shows; the guard takes keyboard and pointer
// and starts the same lock again. When the new program's lock screen is up above the cover,
// the guard lets go of keyboard and pointer and tells it so, and it takes them. With no lock
// screen up the guard just ends. A restarted program's last word counts only if it then exits
// with status 0. A lock that cannot be brought back (three attempts in a row failed) is ended
// by its password all the same: the guard asks for it on its cover (prompt.h).
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "forms/x11/guard/covers.h"
#include "forms/x11/guard/hold.h"
#include "forms/x11/guard/messages.h"
#include "forms/x11/guard/prompt.h"
#include "lock/guard_machine.h"
#include "lock/held_lock.h"

namespace forms::x11::guard {

// Carries out the guard's state machine (lock/guard_machine.h) on X: feeds it what the
// program says, the program's end, the restarts' outcomes, the anchor's unmapping and the
// prompt's password, and does what it answers with the guard's covers, grabs and prompt.
class GuardShell {
public:
    GuardShell(Display* display, int programSocket, const char* launcherPath);
    ~GuardShell();
    GuardShell(const GuardShell&) = delete;
    GuardShell& operator=(const GuardShell&) = delete;

    // Runs until the guard's work is done; returns the exit status.
    int run();

private:
    void apply(lock::GuardEventKind kind, bool exitedZero = false);
    void carryOut(unsigned actions);
    bool done() const { return state_.phase == lock::GuardPhase::Done; }
    bool programSaysLockUp() const {
        return state_.phase == lock::GuardPhase::Locked || state_.phase == lock::GuardPhase::HandingOver;
    }

    void onProgramReadable(int most);
    void onProgramGone();
    void handle(const ProgramWord& word);
    void refuse();
    void handOver();
    void onAnchorUnmapped();
    void tryRestart();
    void startPrompt();
    void holdAtOnce();
    void drainX();
    void reap();
    void watchProgram(pid_t pid);
    int timeoutMs() const;
    bool eagerHold() const;
    void say(const char* line);

    Display* display_;
    int socket_;
    lock::GuardState state_;
    pid_t child_ = -1;          // a program the guard started (the first one is the guard's parent)
    pid_t program_ = -1;        // the process whose messages count
    int programExit_ = -1;      // a pidfd: readable once that process has ended
    bool programGone_ = false;  // it had ended before the guard could watch it
    int childStatus_ = 0;
    bool childReaped_ = false;
    const char* launcherPath_;
    std::uint32_t helloId_;  // an id of this connection's, told to every program (Hello)
    unsigned char* buffer_ = nullptr;  // one message at a time, wiped after each
    std::size_t bufferSize_ = 0;
    Covers covers_;
    Hold hold_;
    lock::HeldLock secret_;
    Prompt prompt_;
    std::int64_t holdSince_ = -1;  // when the guard began to take keyboard and pointer
    unsigned long refused_ = 0;
    unsigned long nextVerdictReport_ = 1;
};

// Milliseconds on the monotonic clock.
std::int64_t nowMs();

}  // namespace forms::x11::guard
