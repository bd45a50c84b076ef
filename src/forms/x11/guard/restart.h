#pragma once
// Bringing the lock back: the launcher started again as
//   karvelo98 --guard-fd M
// M its end of a new socket pair with this guard. Nothing of the lock goes with it: the new
// program, once private, passes the guard a private pair (kPrivate), on which the guard sends
// the lock (resume_record.h; takePrivatePair). When to try, and what a failed try leads to, is
// the guard's state machine's (lock/guard_machine.h).
#include <sys/types.h>

#include <cstdint>

#include "lock/held_lock.h"

namespace forms::x11::guard {

struct Started {
    pid_t pid = -1;
    int socket = -1;  // the guard's end
};

// Starts the launcher at launcherPath; false when it could not be.
bool startLock(const char* launcherPath, Started& out);

// The restarted program's private pair (its kPrivate's descriptor, from process program):
// taken when it is a pair that program made; the lock in secret and then the guard's Hello
// (with helloId) are sent on it. False, the descriptor closed, otherwise.
bool takePrivatePair(int fd, pid_t program, const lock::HeldLock& secret, std::uint32_t helloId);

// The guard's Hello on a socket to the program; false when it could not be sent.
bool sendHello(int socket, std::uint32_t id);

}  // namespace forms::x11::guard
