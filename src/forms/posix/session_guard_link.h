#pragma once
// The Wayland program's side of its guard (forms/posix/guard/session_lock_guard.h). It starts
// the guard at the first lock screen (or uses the one that started this program), tells it the
// lock whenever that changes (the lock record, with no windows: the compositor covers the
// session), that none is up, and the ordinary end; a guard that goes is replaced, and told the
// lock up then, at the next follow (the loop follows after every wake-up), a few times a minute
// at most (lock/guard_telling.h). The program's loop watches fd() and calls onReadable().
#include <cstdint>

#include "lock/guard_telling.h"
#include "lock/lock_record.h"

namespace forms::posix {

// A lock as the telling policy compares it: a digest of its record under a key of this
// process's own, so that the program keeps no second copy of the password for its guard (the
// record is encoded only to be sent). The default one stands for a lock the guard was told
// by someone else: it equals no lock.
class LockDigest {
public:
    LockDigest() = default;
    explicit LockDigest(const lock::LockRecord& record);
    bool operator==(const LockDigest&) const = default;

private:
    std::uint64_t value_[2] = {};
    bool known_ = false;
};

class SessionGuardLink {
public:
    // guardSocket: this program's end of a pair with the guard that started it (-1: none yet).
    explicit SessionGuardLink(int guardSocket);
    ~SessionGuardLink();
    SessionGuardLink(const SessionGuardLink&) = delete;
    SessionGuardLink& operator=(const SessionGuardLink&) = delete;

    // The lock screen now (nullptr: none up).
    void follow(const lock::LockRecord* lock);
    void endingOrdinarily();
    // Readable when the guard says something or has gone (-1: no guard).
    int fd() const { return socket_; }
    void onReadable();
    // The guard was told a lock screen is up: it brings the lock back if the program goes.
    bool knowsLock() const { return socket_ >= 0 && telling_.guardKnowsLock(); }

private:
    bool start();
    // false when the guard could not be told (it is gone).
    bool send(lock::Tell what, const lock::LockRecord* lock);
    void lost();

    int socket_;
    int guardPid_ = -1;
    lock::GuardTelling<LockDigest> telling_;
    lock::StartLimit starts_{3};
};

}  // namespace forms::posix
