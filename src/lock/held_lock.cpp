#include "lock/held_lock.h"

#include <cstring>

namespace lock {

bool HeldLock::store(const LockRecord& record) {
    if (!withinLimits(record)) return false;
    const std::size_t size = recordSize(record);
    SecretBlock fresh;
    if (!fresh.make(size) || !writeRecord(record, fresh.data())) return false;
    // Only now the old one goes: a lock that cannot be held keeps the last one held.
    block_.adopt(fresh);
    size_ = size;
    return true;
}

bool HeldLock::storeEncoded(const unsigned char* bytes, std::size_t size) {
    LockRecord read;
    if (readRecord(bytes, size, read) != RecordVerdict::Taken) return false;
    SecretBlock fresh;
    if (!fresh.make(size)) return false;
    std::memcpy(fresh.data(), bytes, size);
    block_.adopt(fresh);
    size_ = size;
    return true;
}

LockRecord HeldLock::record() const {
    LockRecord out;
    if (size_) readRecord(block_.data(), size_, out);
    return out;
}

}  // namespace lock
