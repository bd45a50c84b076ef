#pragma once
// A lock as it travels between the program and its guard, and from a guard to the program it
// starts again: which lock screen, its password and marquee, and what the platform must put
// back at the end (the desktop's settings as the first lock found them). One encoding for
// every platform and every channel: a fixed header, then the texts, each as long as the header
// says (a backslash or any byte survives; nothing is terminated).
//
// Plain code with no allocation and nothing of the C++ runtime: the guards and the X11
// launcher, which link none, read and write it too. A record read here is views into the bytes
// it was read from.
#include <cstddef>
#include <cstdint>

#include "lock/lock_limits.h"

namespace lock {

// The two lock screens, as an auto-start line names them.
inline constexpr char kNormalLock = 'a';
inline constexpr char kSaverLock = 'b';
inline constexpr bool isLockMode(char mode) { return mode == kNormalLock || mode == kSaverLock; }

struct LockRecord {
    char mode = kNormalLock;
    const char* password = nullptr;
    std::uint32_t passwordLength = 0;
    const char* marquee = nullptr;
    std::uint32_t marqueeLength = 0;
    const unsigned char* restore = nullptr;  // the platform's own; no meaning here
    std::uint32_t restoreLength = 0;
};

enum class RecordVerdict {
    Taken,      // well-formed: the record is what was written
    Short,      // fewer bytes than a header, or than the header's lengths give
    Long,       // bytes left over past what the header's lengths give
    Limit,      // a text or the platform's part longer than any lock has
    Malformed,  // an unknown mode, or a header not as it is written
};

// The header's size: every record is at least this long.
inline constexpr std::size_t kRecordHeaderSize = 16;
// The largest record any lock makes.
inline constexpr std::size_t kLargestRecord = kRecordHeaderSize + 2 * std::size_t{kMaxLockText} + kMaxRestoreBytes;

// Whether a lock fits the limits (a longer one is refused before it starts).
bool withinLimits(const LockRecord& record);
// The encoded size of a record within the limits.
std::size_t recordSize(const LockRecord& record);
// Writes the record into out (recordSize bytes); false, writing nothing, when it is out of limits.
bool writeRecord(const LockRecord& record, unsigned char* out);
// Reads a record that is exactly `size` bytes long.
RecordVerdict readRecord(const unsigned char* in, std::size_t size, LockRecord& out);
// Reads a record at the start of `in` that may be followed by more bytes; `used` its length.
RecordVerdict readRecordPrefix(const unsigned char* in, std::size_t size, LockRecord& out, std::size_t& used);

}  // namespace lock
