#pragma once
// Starting the lock guard (karvelo98-guard): a process of its own, with its own X connection,
// that keeps the screen covered and brings the lock back if the program dies abnormally. The
// two talk over a socket pair (guard/guard_protocol.h). Plain C: the launcher starts the first
// guard before the C++ runtime is loaded; the program starts a new one if a guard dies.
#include <sys/types.h>

namespace forms::x11 {

struct GuardProcess {
    int socket = -1;  // the program's end (close-on-exec)
    pid_t pid = -1;
    bool toldFirst = false;  // what `first` had to say was told the moment the guard was private
};

// What to tell a guard first: called with the program's end of the private pair the moment the
// guard has passed it; returns whether it told anything.
using GuardFirstWords = bool (*)(int socket, void* context);

// Starts the guard from where the program's other parts lie; false when it could not be (its
// file missing, no descriptors or processes left). sessionLock: the lock is a Wayland session
// lock, which the compositor holds; the guard opens no display and only brings the lock back.
bool spawnGuard(GuardProcess& out, GuardFirstWords first = nullptr, void* context = nullptr,
                bool sessionLock = false);

// How long a guard may take to start and pass its private pair; one that does not is ended.
inline constexpr int kGuardPrivateWaitMs = 5000;
// The guard's private pair (guard_protocol.h: kPrivate), passed on socket by process guardPid:
// the program's end, or -1 when none came in time.
int takeGuardPrivatePair(int socket, pid_t guardPid);

// Tells the guard the program ends ordinarily (it ends too, leaving the screen as it is): the
// launcher's word when the program cannot start at all, so that the guard does not keep
// bringing back a lock that can never come up.
void tellGuardEnding(int socket);

// Asks the kernel's out-of-memory killer to pick this program before its guard (which
// started before this and keeps its own score): the guard is what brings the lock back.
// The score's file is opened first thing, while the process may still open its own /proc
// files (once it is no longer dumpable they are root's); the score is raised through it later,
// once the guard has started, and the file closed. -1: it could not be opened.
int openOomScore();
void preferOomKill(int scoreFile);

// The line said when no guard is running and none can be started.
inline constexpr const char* kNoGuardLine = "karvelo98: no lock guard is running; the lock holds on without one\n";
// The line said when a lock is longer than the guard can be told.
inline constexpr const char* kGuardCannotBeToldLine =
    "karvelo98: the lock's password or marquee is longer than 65536 bytes; the lock guard is not told of it and "
    "does not bring it back\n";

}  // namespace forms::x11
