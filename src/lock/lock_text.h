#pragma once
// A lock as the program holds it while a lock screen is up: which lock screen, its password and
// its marquee. What a platform adds (the X11 lock windows, the hot-key flags Windows had) is
// kept beside it; what goes to the guard is its record (lock_record.h).
#include <string>

#include "lock/lock_record.h"

namespace lock {

struct LockText {
    char mode = kNormalLock;
    std::string password;
    std::string marquee;
    bool operator==(const LockText&) const = default;

    // Views into this lock's texts (valid while it lives unchanged), with no platform part.
    LockRecord record() const {
        LockRecord out;
        out.mode = mode;
        out.password = password.data();
        out.passwordLength = static_cast<std::uint32_t>(password.size());
        out.marquee = marquee.data();
        out.marqueeLength = static_cast<std::uint32_t>(marquee.size());
        return out;
    }
};

}  // namespace lock
