#include "forms/x11/guard/messages.h"

#include <cstring>

#include "forms/x11/shared/guard_protocol.h"

namespace forms::x11::guard {

std::size_t largestProgramMessage() { return lockedMessageSize(kMaxLockWindows, kMaxLockText, kMaxLockText); }

Verdict readProgramWord(const unsigned char* message, std::size_t size, ProgramWord& out) {
    out = ProgramWord{};
    if (size == 0) return Verdict::Empty;
    switch (message[0]) {
        case kUnlocked:
        case kEnding:
            if (size != 1) return Verdict::Length;
            out.type = message[0];
            return Verdict::Taken;
        case kLocked:
            break;
        default:
            return Verdict::UnknownType;
    }
    LockedHeader header;
    if (size < sizeof header) return Verdict::Length;
    std::memcpy(&header, message, sizeof header);
    if (header.windowCount > kMaxLockWindows || header.passwordLength > kMaxLockText || header.marqueeLength > kMaxLockText)
        return Verdict::Limit;
    // Within the limits the sum cannot overflow.
    if (size != lockedMessageSize(header.windowCount, header.passwordLength, header.marqueeLength))
        return Verdict::Length;
    if ((header.mode != 'a' && header.mode != 'b') || header.pad[0] || header.pad[1]) return Verdict::Malformed;
    out.type = kLocked;
    out.mode = static_cast<char>(header.mode);
    out.parent = header.parent;
    out.windows = message + sizeof header;
    out.windowCount = header.windowCount;
    out.password = reinterpret_cast<const char*>(out.windows + std::size_t{header.windowCount} * sizeof(std::uint32_t));
    out.passwordLength = header.passwordLength;
    out.marquee = out.password + header.passwordLength;
    out.marqueeLength = header.marqueeLength;
    return Verdict::Taken;
}

std::uint32_t windowOf(const ProgramWord& word, std::uint32_t i) {
    std::uint32_t id = 0;
    std::memcpy(&id, word.windows + std::size_t{i} * sizeof id, sizeof id);
    return id;
}

}  // namespace forms::x11::guard
