#pragma once
// The lock handed to a restarted program, on a descriptor the guard opens for it (a memory
// file; never a command line): the lock's record (lock/lock_record.h), as the guard holds it.
// Plain C: the launcher reads it before the C++ runtime is loaded, the guard writes it.
#include "lock/held_lock.h"

namespace forms::x11 {

struct ResumeRecord {
    lock::HeldLock lock;
};

// Writes the held lock to fd (a memory file: it never blocks). Returns whether all of it went.
bool writeResumeRecord(int fd, const lock::HeldLock& lock);
// Reads a whole record from fd; false (and nothing held) when it is short or malformed.
bool readResumeRecord(int fd, ResumeRecord& out);
// Wipes what was read.
inline void freeResumeRecord(ResumeRecord& record) { record.lock.wipe(); }

}  // namespace forms::x11
