#pragma once
// What the program and its lock guard say to each other over their socket pair (AF_UNIX,
// SOCK_SEQPACKET: one message a packet, never split or merged). Plain data: both the guard,
// which links no C++ runtime, and the program include it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "forms/x11/shared/lock_limits.h"
#include "lock/lock_record.h"

namespace forms::x11::guard {

enum Message : unsigned char {
    // Program to guard.
    kLocked = 'L',    // a lock screen is up: LockedHeader, its windows, the password, the marquee
    kUnlocked = 'U',  // no lock screen is up any more
    kEnding = 'E',    // an ordinary end: the desktop is being given back, the guard ends too
    // Either way: the sender is private now (PrivateWord) and passes, as its one descriptor, its
    // end of a new pair, which every later message takes.
    kPrivate = 'P',
    // Guard to program.
    kReleased = 'R',  // HandOver: the lock is back; the program takes keyboard and pointer over
    kHello = 'H',     // Hello: the guard's first message on every socket
    kResume = 'S',    // PrivateWord, then the lock's record: the lock a restarted program brings back
};

// Every process starts readable by others of its user (its /proc files, its descriptors, its
// memory) until it makes itself private, a moment after exec. Whatever one of the pair held
// before that may have been copied: the socket it inherited most of all, and whoever holds a
// copy of an end reads the messages sent to that end. So the side that was exposed, once
// private, makes a new pair and sends the other its end with kPrivate, in the direction no copy
// can read (a copy of its own end reads only what comes to it); from then on the pair is the
// new one, and only then does anything secret pass (the first lock, a restarted lock's record).
// The guard does that at its start; a program the guard restarted, at its start too.
struct PrivateWord {
    unsigned char type;  // kPrivate, or kResume
    unsigned char pad[3];
};

// An id the guard's X connection made: the program takes that client's windows (the guard's
// covers) for the lock's own, never for another program's put over the lock.
struct Hello {
    unsigned char type;   // kHello
    unsigned char pad[3];
    std::uint32_t id;
};

// The guard holds keyboard and pointer on its anchor window. The program takes them over in
// one step no other client can come between: holding the server, it unmaps the anchor (a grab
// ends with its window's visibility) and grabs both itself before letting the server go.
struct HandOver {
    unsigned char type;   // kReleased
    unsigned char pad[3];
    std::uint32_t anchor;
};

// Followed by windowCount window ids (uint32_t each), then the lock's record (lock/lock_record.h).
struct LockedHeader {
    unsigned char type;   // kLocked
    unsigned char pad[3];
    std::uint32_t windowCount;  // the program's lock windows, every screen's (the guard finds their parent)
};

// A kLocked message: its size, and the message written into `out` (that many bytes); false,
// writing nothing, for a lock out of limits. Plain C: the launcher tells the guard the lock of
// its first frame before the C++ runtime is loaded.
inline std::size_t lockedMessageSize(std::uint32_t windowCount, const lock::LockRecord& record) {
    return sizeof(LockedHeader) + std::size_t{windowCount} * sizeof(std::uint32_t) + lock::recordSize(record);
}
inline bool writeLockedMessage(unsigned char* out, const std::uint32_t* windows, std::uint32_t windowCount,
                               const lock::LockRecord& record) {
    if (!lock::withinLimits(record) || windowCount > kMaxLockWindows) return false;
    LockedHeader header{};
    header.type = kLocked;
    header.windowCount = windowCount;
    std::memcpy(out, &header, sizeof header);
    out += sizeof header;
    if (windowCount) std::memcpy(out, windows, std::size_t{windowCount} * sizeof(std::uint32_t));
    out += std::size_t{windowCount} * sizeof(std::uint32_t);
    return lock::writeRecord(record, out);
}

}  // namespace forms::x11::guard
