/*
 * Checks each packet from the program and fills a ProgramWord only when the packet is exactly as
 * the program writes it; any other packet gets a Verdict saying why it is refused. A lock
 * message's window ids are not copied: the word points into the packet, so the packet must outlive
 * the word, and windowOf reads the ids from there.
 */
#include "forms/x11/guard/messages.h"

#include <cstring>

#include "forms/x11/shared/guard_protocol.h"

namespace forms::x11::guard {

// The header, the most window ids a lock may carry and the largest lock record together, so no
// message readProgramWord accepts is longer.
std::size_t largestProgramMessage() {
    return sizeof(LockedHeader) + std::size_t{kMaxLockWindows} * sizeof(std::uint32_t) + lock::kLargestRecord;
}

Verdict readProgramWord(const unsigned char* message, std::size_t size, ProgramWord& out) {
    // Reset first, so that a refused packet leaves nothing of an earlier word behind.
    out = ProgramWord{};
    if (size == 0) return Verdict::Empty;
    switch (message[0]) {
        case kUnlocked:
        case kEnding:
            if (size != 1) return Verdict::Length;
            out.type = message[0];
            return Verdict::Taken;
        case kPrivate: {
            // Its descriptor is the guard's to check (guard_core.h).
            if (size != sizeof(PrivateWord)) return Verdict::Length;
            if (message[1] || message[2] || message[3]) return Verdict::Malformed;
            out.type = kPrivate;
            return Verdict::Taken;
        }
        case kLocked:
            break;
        default:
            return Verdict::UnknownType;
    }
    LockedHeader header;
    if (size < sizeof header) return Verdict::Length;
    std::memcpy(&header, message, sizeof header);
    if (header.windowCount > kMaxLockWindows) return Verdict::Limit;
    if (header.pad[0] || header.pad[1] || header.pad[2]) return Verdict::Malformed;
    const std::size_t windowBytes = std::size_t{header.windowCount} * sizeof(std::uint32_t);
    // With windowCount 3 the ids take 12 bytes and the record begins 12 bytes past the header; a
    // packet too short for the ids is refused before the record is read.
    if (size < sizeof header + windowBytes) return Verdict::Length;
    lock::LockRecord record;
    switch (lock::readRecord(message + sizeof header + windowBytes, size - sizeof header - windowBytes, record)) {
        case lock::RecordVerdict::Taken:
            break;
        case lock::RecordVerdict::Limit:
            return Verdict::Limit;
        case lock::RecordVerdict::Malformed:
            return Verdict::Malformed;
        default:
            return Verdict::Length;
    }
    out.type = kLocked;
    out.windows = message + sizeof header;
    out.windowCount = header.windowCount;
    out.lock = record;
    return Verdict::Taken;
}

std::uint32_t windowOf(const ProgramWord& word, std::uint32_t i) {
    std::uint32_t id = 0;
    // memcpy makes no demand on how the packet is aligned.
    std::memcpy(&id, word.windows + std::size_t{i} * sizeof id, sizeof id);
    return id;
}

}  // namespace forms::x11::guard
