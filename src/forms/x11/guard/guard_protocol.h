#pragma once
// What the program and its lock guard say to each other over their socket pair (AF_UNIX,
// SOCK_SEQPACKET: one message a packet, never split or merged). Plain data: both the guard,
// which links no C++ runtime, and the program include it.
#include <cstdint>

namespace forms::x11::guard {

enum Message : unsigned char {
    // Program to guard.
    kLocked = 'L',    // a lock screen is up: LockedHeader, its windows, the password, the marquee
    kUnlocked = 'U',  // no lock screen is up any more
    kEnding = 'E',    // an ordinary end: the desktop is being given back, the guard ends too
    kTaking = 'T',    // after kReleased: the program's grabs are on their way to the server
    // Guard to program.
    kReleased = 'R',  // the guard let go of keyboard and pointer: the program takes them now
};

// Followed by windowCount window ids (uint32_t each), then the password, then the marquee
// (UTF-8, lengths as given, no terminating NUL).
struct LockedHeader {
    unsigned char type;   // kLocked
    unsigned char mode;   // 'a' the normal lock screen, 'b' the screen-saver lock
    unsigned char pad[2];
    std::uint32_t parent;         // the lock windows' parent (the lock layer)
    std::uint32_t windowCount;    // the program's lock windows, every screen's
    std::uint32_t passwordLength;
    std::uint32_t marqueeLength;
};

// The most a message may carry: a password and marquee as long as anyone types, and room to
// spare. A longer lock is refused by the program's side rather than half told.
inline constexpr std::uint32_t kMaxText = 64 * 1024;
inline constexpr std::uint32_t kMaxWindows = 256;

}  // namespace forms::x11::guard
