#pragma once
// Bringing the lock back: the launcher started again as
//   karvelo98 --resume-fd N --guard-fd M
// N a memory file holding the lock (resume_record.h), M its end of a new socket pair with this
// guard. Attempts that fail one after another are spaced out more and more, so a lock that
// cannot come back costs a bounded rate of tries while the guard keeps the screen.
#include <sys/types.h>

#include <cstdint>

#include "forms/x11/guard/secret.h"

namespace forms::x11::guard {

struct Started {
    pid_t pid = -1;
    int socket = -1;  // the guard's end
};

// Starts the launcher at launcherPath with the lock in secret, its socket already holding the
// guard's Hello (with helloId) when the program starts; false when it could not be.
bool startLock(const char* launcherPath, const Secret& secret, std::uint32_t helloId, Started& out);

// The guard's Hello on a socket to the program; false when it could not be sent.
bool sendHello(int socket, std::uint32_t id);

// How long to wait before the next attempt, after `failures` attempts in a row that ended
// before their lock came up (or soon after): none for the first, then doubling to a cap.
std::int64_t restartDelayMs(int failures);
// A restarted lock that lived at least this long before ending counts as having worked.
inline constexpr std::int64_t kSettledMs = 10000;
// A restarted program that has not said its lock is up by then is ended and started again.
inline constexpr std::int64_t kLockUpWithinMs = 15000;
// After this many attempts in a row the guard says it cannot bring the lock back, and asks for
// the password itself.
inline constexpr int kFailuresReported = 3;

}  // namespace forms::x11::guard
