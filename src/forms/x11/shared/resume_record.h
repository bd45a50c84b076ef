#pragma once
// The lock handed to a restarted program: the lock's record (lock/lock_record.h), as the guard
// holds it, after a kResume word, on the private pair the program passed the guard once it was
// private (guard_protocol.h: kPrivate). Never on a command line, and never on a descriptor the
// program had before it was private.
// Plain C: the launcher reads it before the C++ runtime is loaded, the guard writes it.
#include <sys/types.h>

#include "lock/held_lock.h"

namespace forms::x11 {

struct ResumeRecord {
    lock::HeldLock lock;
};

// Sends the held lock on socket (one message). Returns whether all of it went.
bool sendResumeRecord(int socket, const lock::HeldLock& lock);
// Waits up to waitMs for one message on socket and takes it as a whole record from process
// guard; false (and nothing held) when none came, it came from another process, or it is short,
// long or malformed.
bool receiveResumeRecord(int socket, pid_t guard, ResumeRecord& out, int waitMs);
// Wipes what was read.
inline void freeResumeRecord(ResumeRecord& record) { record.lock.wipe(); }

}  // namespace forms::x11
