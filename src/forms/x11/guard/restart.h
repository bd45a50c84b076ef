#pragma once
// Bringing the lock back: the launcher started again as
//   karvelo98 --resume-fd N --guard-fd M
// N a memory file holding the lock (resume_record.h), M its end of a new socket pair with this
// guard. When to try, and what a failed try leads to, is the guard's state machine's
// (lock/guard_machine.h).
#include <sys/types.h>

#include <cstdint>

#include "lock/held_lock.h"

namespace forms::x11::guard {

struct Started {
    pid_t pid = -1;
    int socket = -1;  // the guard's end
};

// Starts the launcher at launcherPath with the lock in secret, its socket already holding the
// guard's Hello (with helloId) when the program starts; false when it could not be.
bool startLock(const char* launcherPath, const lock::HeldLock& secret, std::uint32_t helloId, Started& out);

// The guard's Hello on a socket to the program; false when it could not be sent.
bool sendHello(int socket, std::uint32_t id);

}  // namespace forms::x11::guard
