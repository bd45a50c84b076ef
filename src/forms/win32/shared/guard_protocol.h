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
    // Alive: the program's window thread and its keyboard hook's thread both answer, said a
    // few times a second while a lock screen is up.
    enum class Kind : char { Lock = 'L', NoLock = 'N', OrdinaryEnd = 'E', Alive = 'A' };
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

// What the guard says back through a pipe of its own: first that it is up, with a handle of
// its process that it put into the program's process itself (the program takes no process id
// on trust); then, while a lock screen is up, that it is alive, a few times a second.
struct GuardReply {
    enum class Kind : char { Hello = 'H', Alive = 'A' };
    Kind kind = Kind::Alive;
    std::uint64_t handle = 0;  // for Hello: the value of the handle in the program's process
};
inline constexpr std::size_t kHelloSize = 9;
std::string encodeGuardReply(const GuardReply& reply);
// The reply at the start of bytes and how many bytes it took (0: not all here yet); nullopt
// with used set to 1 for bytes that are no reply.
std::optional<GuardReply> decodeGuardReply(const char* bytes, std::size_t size, std::size_t& used);

// Overwrites a secret (its whole buffer) before its memory is given back.
void wipe(std::string& secret);

}  // namespace forms::win32
