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
};

// Starts the guard from where the program's other parts lie; false when it could not be (its
// file missing, no descriptors or processes left).
bool spawnGuard(GuardProcess& out);

// Asks the kernel's out-of-memory killer to pick this program before its guard (which
// started before this and keeps its own score): the guard is what brings the lock back.
void preferOomKill();

// The line said when no guard is running and none can be started.
inline constexpr const char* kNoGuardLine = "karvelo98: no lock guard is running; the lock holds on without one\n";

}  // namespace forms::x11
