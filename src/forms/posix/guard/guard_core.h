#pragma once
// The guard's one loop, on any POSIX desktop: it sleeps in poll, with no timeout, while the
// program lives and nothing happens; it wakes for what the program says, for the program's end
// (its process ending, or its socket closing), for a due restart, and for what the platform's
// screen part reports.
//
// Only the program's own messages count: the kernel names every message's sender
// (guard_sender.h), and a message from any other process, or one not exactly as the program
// writes it (messages.h), changes nothing and is counted and reported. The program ends when its
// process ends, whoever else holds a copy of its socket. What each event leads to is the lock
// core's state machine (lock/guard_machine.h); a platform's guard derives from this class and
// carries out its screen's part of the actions (X11: covers, grabs and a prompt; a Wayland
// session lock: nothing, the compositor holds the session).
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "forms/x11/guard/messages.h"
#include "lock/guard_machine.h"
#include "lock/held_lock.h"

namespace forms::guard {

using ProgramWord = forms::x11::guard::ProgramWord;

class GuardCore {
public:
    GuardCore(int programSocket, const char* launcherPath, std::uint32_t helloId);
    GuardCore(const GuardCore&) = delete;
    GuardCore& operator=(const GuardCore&) = delete;

    // Runs until the guard's work is done; returns the exit status.
    int run();

protected:
    // Not virtual: a guard is never deleted through its core, and a virtual one would pull the
    // C++ runtime's operator delete into a binary that links none.
    ~GuardCore();

    // The screen's part. Its descriptor is polled beside the program's; `turn` runs at every
    // turn of the loop before it waits, and says whether the guard's work is done.
    virtual int screenFd() const { return -1; }
    virtual void turn() {}
    // How long the screen's part lets the loop sleep (-1: as long as it likes).
    virtual int screenTimeoutMs() const { return -1; }
    // Whether a due restart waits a moment more (the screen's input is being taken).
    virtual bool restartWaits() const { return false; }
    // The server of the screen is gone: nothing is left to cover.
    virtual bool screenGone(short revents) const { return (revents & (POLLHUP | POLLERR)) != 0; }

    // The machine's actions on the screen.
    virtual void holdInput() {}
    virtual void handOver(int /*socket*/) { apply(lock::GuardEventKind::HandOverDone); }
    virtual void letInputGo() {}
    virtual void hideCover() {}
    virtual void placeBelow(const ProgramWord& /*word*/) {}
    // Restarts keep failing; the guard's work ends with `status` when it returns a status >= 0.
    virtual int lastResort() = 0;

    void apply(lock::GuardEventKind kind, bool exitedZero = false);
    bool done() const { return state_.phase == lock::GuardPhase::Done || finalStatus_ >= 0; }
    const lock::GuardState& state() const { return state_; }
    const lock::HeldLock& secret() const { return secret_; }
    void say(const char* line);
    // The right password was typed where the screen's part asked for it.
    void passwordRight();
    // The guard's work ends with `status`: nothing is left that it could hold.
    void endWith(int status) { finalStatus_ = status; }

private:
    void carryOut(unsigned actions);
    bool programSaysLockUp() const {
        return state_.phase == lock::GuardPhase::Locked || state_.phase == lock::GuardPhase::HandingOver;
    }
    void onProgramReadable(int most);
    void onProgramGone();
    void handle(const ProgramWord& word);
    void takePrivate(int fd);
    void refuse();
    void tryRestart();
    void reap();
    void watchProgram(pid_t pid);
    int timeoutMs() const;

    int socket_;
    lock::GuardState state_;
    pid_t child_ = -1;          // a program the guard started (the first one is the guard's parent)
    pid_t program_ = -1;        // the process whose messages count
    int programExit_ = -1;      // a pidfd: readable once that process has ended
    bool programGone_ = false;  // it had ended before the guard could watch it
    int childStatus_ = 0;
    bool childReaped_ = false;
    bool awaitingPrivate_ = false;  // a restarted program has not yet passed its private pair
    const char* launcherPath_;
    std::uint32_t helloId_;            // told to every program (Hello)
    unsigned char* buffer_ = nullptr;  // one message at a time, wiped after each
    std::size_t bufferSize_ = 0;
    lock::HeldLock secret_;
    unsigned long refused_ = 0;
    unsigned long nextVerdictReport_ = 1;
    int finalStatus_ = -1;
};

// Milliseconds on the monotonic clock.
std::int64_t nowMs();

}  // namespace forms::guard
