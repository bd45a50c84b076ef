#pragma once
// What the guard makes of a message from the program: its word, or why it is refused. Only a
// message exactly as the program writes it counts: a known type, the exact length its type
// (and, for a lock, its own counts) gives, counts within the limits, a known mode and zero
// padding. A refused message changes nothing; the guard counts it (guard_shell.h).
#include <cstddef>
#include <cstdint>

#include "lock/lock_record.h"

namespace forms::x11::guard {

enum class Verdict {
    Taken,  // well-formed: the word is what the program said
    Empty,
    UnknownType,  // no message the program sends, or one only the guard sends
    Length,       // not the length its type and counts give
    Limit,        // more windows or longer texts than any lock has
    Malformed,    // an unknown mode, or padding that is not zero
    Sender,       // not from the program's process (checked by the guard, not here)
};

struct ProgramWord {
    unsigned char type = 0;  // kLocked, kUnlocked, kEnding or kPrivate
    // kLocked only: views into the message.
    const unsigned char* windows = nullptr;  // windowCount ids, 32 bits each, unaligned
    std::uint32_t windowCount = 0;
    lock::LockRecord lock;
};

// The largest message the program sends: a lock with every window and both texts at the limit.
std::size_t largestProgramMessage();

Verdict readProgramWord(const unsigned char* message, std::size_t size, ProgramWord& out);

// The id of window i of a lock word.
std::uint32_t windowOf(const ProgramWord& word, std::uint32_t i);

}  // namespace forms::x11::guard
