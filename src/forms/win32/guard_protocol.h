#pragma once
// What the program tells its lock guard through their pipe, and what the guard hands a
// program it starts again: the lock screen up (mode, password, marquee, and the keyboard
// hot-key flags as they were before the lock), that none is up, or that the program ends
// ordinarily. The texts travel with their lengths (a backslash or any byte survives) and
// only through memory, never a command line or the environment. No Windows header.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lock/lock_text.h"

namespace forms::win32 {

// The dwFlags of the Sticky, Filter, Toggle Keys, Mouse Keys and High Contrast settings
// before the lock changed them.
struct HotKeyFlags {
    std::uint32_t sticky = 0;
    std::uint32_t filter = 0;
    std::uint32_t toggle = 0;
    std::uint32_t mouse = 0;
    std::uint32_t contrast = 0;
    bool operator==(const HotKeyFlags&) const = default;
};

// The lock (lock/lock_text.h) and the hot-key flags it found, which travel as its record's
// platform part.
struct LockRecord : lock::LockText {
    std::optional<HotKeyFlags> before;  // none when the flags could not be read
    bool operator==(const LockRecord&) const = default;
};

struct GuardMessage {
    enum class Kind : char { Lock = 'L', NoLock = 'N', OrdinaryEnd = 'E' };
    Kind kind = Kind::NoLock;
    LockRecord lock;  // for Lock
};

std::string encodeGuardMessage(const GuardMessage& message);

// Collects bytes as they arrive and hands out whole messages.
class GuardMessageReader {
public:
    ~GuardMessageReader();
    void add(const char* data, std::size_t size);
    // The next whole message, if one has arrived; a malformed one makes the reader broken().
    std::optional<GuardMessage> next();
    bool broken() const { return broken_; }

private:
    std::string pending_;
    bool broken_ = false;
};

// Overwrites a secret (its whole buffer) before its memory is given back.
void wipe(std::string& secret);

}  // namespace forms::win32
