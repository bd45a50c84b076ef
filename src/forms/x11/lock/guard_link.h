#pragma once
// The program's side of its lock guard (guard/guard_shell.h): tells the guard which lock screen is
// up (with the lock and the windows to stand below), when none is, and when the program ends
// ordinarily; takes keyboard and pointer when the guard says it let go of them; and starts a
// new guard when the one it had dies (a bounded number of times a minute), saying on stderr
// when it runs without one.
#include "forms/x11/shared/xlib.h"
#include <sys/types.h>

#include "forms/x11/launch/guard_spawn.h"
#include "forms/x11/shared/grabs.h"
#include "forms/x11/shared/say_once.h"
#include "lock/guard_telling.h"
#include "lock/lock_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace forms::x11 {

struct LockState {
    lock::LockText lock;
    std::vector<Window> windows;  // the lock screens' windows
    // Their parent: the overlay, or the root once a compositor has come (the guard's cover
    // moves with them, so a new parent is told anew).
    Window layer = 0;
};

class GuardLink {
public:
    // socket: the program's end of a pair with a running guard (-1: none is running); pid: the
    // guard when it is this process's child (-1 when the guard started this program);
    // toldLock: the launcher told the guard a lock already, which the program's first state
    // (a lock screen or none) replaces. grabs: the lock's, where what the guard hands back goes.
    GuardLink(Display* display, InputGrabs& grabs, int socket, pid_t pid, bool toldLock);
    ~GuardLink();
    GuardLink(const GuardLink&) = delete;
    GuardLink& operator=(const GuardLink&) = delete;

    // Called when the guard let go of keyboard and pointer.
    std::function<void()> onReleased;
    // Called with an id the guard's X connection made (its windows are the lock's own).
    std::function<void(std::uint32_t)> onGuardId;
    // Reads what the guard has already said (a guard that started this program said who it
    // is before the program started), before the program's windows come up.
    void readWaiting() { onReadable(socket_, this); }

    // The lock state now; told to the guard when it differs from what it was told last. Only
    // a digest of what was told is kept: the password stays in no copy of the link's.
    void follow(const std::optional<LockState>& state);
    // Called when a new guard has taken the place of one that died: it is to be told the lock.
    std::function<void()> onReplaced;
    // An ordinary end: the guard ends too and leaves the screen to the program's own end.
    void endingOrdinarily();
    bool running() const { return socket_ >= 0; }
    // The guard was told a lock screen is up: it brings the lock back if the program dies.
    bool knowsLock() const { return socket_ >= 0 && telling_.guardKnowsLock(); }
    // The guard that started this program holds keyboard and pointer until it hands them over
    // (what is typed meanwhile is the guard's, and goes nowhere).
    bool handOverDue() const { return startedByGuard_ && !tookOver_ && socket_ >= 0; }

private:
    static void onReadable(int fd, void* data);
    static void onRetry(void* data);
    void send(const LockState* state);
    std::uint64_t digestOf(const LockState& state) const;
    void takeOver(std::uint32_t anchor);
    void lost();
    void replace();
    void watch();
    void unwatch();
    void joined();

    Display* display_;
    InputGrabs& grabs_;
    int socket_;
    pid_t pid_;
    pid_t guardPid_ = -1;     // whose messages count
    bool heardHello_ = false;  // each of the guard's words comes once a socket
    bool tookOver_ = false;
    bool startedByGuard_ = false;
    SayOnce noGuard_{kNoGuardLine};
    SayOnce tooLong_{kGuardCannotBeToldLine};
    bool retryScheduled_ = false;
    // What the guard was told, as a keyed digest of the lock (no copy of its password is kept).
    lock::GuardTelling<std::uint64_t> telling_;
    std::uint64_t digestKey_ = 0;
    // A guard that keeps dying is started again at most this often; past that the program
    // holds on without one and tries again later.
    lock::StartLimit replacements_{3};
};

}  // namespace forms::x11
