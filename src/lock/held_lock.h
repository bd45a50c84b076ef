#pragma once
// A lock kept by a process that may have to bring it back or hand it on (a guard, a program
// that tells its guard): held once, as its encoded record, in secret memory. What is sent or
// written elsewhere is these same bytes.
#include <cstddef>

#include "lock/lock_record.h"
#include "lock/secret_memory.h"

namespace lock {

class HeldLock {
public:
    // Replaces what is held; false (what was held stays) when the lock is out of limits or
    // there is no memory for it.
    bool store(const LockRecord& record);
    // Takes an encoded record as it is; false (what was held stays) when it is not well-formed.
    bool storeEncoded(const unsigned char* bytes, std::size_t size);
    void wipe() {
        block_.release();
        size_ = 0;
    }
    bool held() const { return size_ != 0; }

    // Views into the held bytes (valid until the next store or wipe).
    LockRecord record() const;
    const unsigned char* encoded() const { return block_.data(); }
    std::size_t encodedSize() const { return size_; }

private:
    SecretBlock block_;
    std::size_t size_ = 0;
};

}  // namespace lock
