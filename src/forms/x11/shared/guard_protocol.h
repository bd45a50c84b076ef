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
    // Guard to program.
    kReleased = 'R',  // HandOver: the lock is back; the program takes keyboard and pointer over
    kHello = 'H',     // Hello: the guard's first message on every socket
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
