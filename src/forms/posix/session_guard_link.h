#pragma once
// The Wayland program's side of its guard (forms/posix/guard/session_lock_guard.h). It starts
// the guard at the first lock screen (or uses the one that started this program), tells it the
// lock whenever that changes (the lock record, with no windows: the compositor covers the
// session), that none is up, and the ordinary end; a guard that goes is replaced at the next
// change, a few times a minute at most (lock/guard_telling.h). The program's loop watches fd()
// and calls onReadable().
#include <cstdint>
#include <vector>

#include "lock/guard_telling.h"
#include "lock/lock_record.h"

namespace forms::posix {

// A lock's encoded record as a value the telling policy can compare and copy; every copy is
// wiped when it goes.
class WipedBytes {
public:
    WipedBytes() = default;
    explicit WipedBytes(const lock::LockRecord& record);
    WipedBytes(const WipedBytes& other) : bytes_(other.bytes_) {}
    WipedBytes& operator=(const WipedBytes& other);
    ~WipedBytes() { wipe(); }
    bool operator==(const WipedBytes& other) const { return bytes_ == other.bytes_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    void wipe();
    std::vector<unsigned char> bytes_;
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
    void send(lock::Tell what);
    void lost();

    int socket_;
    int guardPid_ = -1;
    lock::GuardTelling<WipedBytes> telling_;
    lock::StartLimit starts_{3};
};

}  // namespace forms::posix
