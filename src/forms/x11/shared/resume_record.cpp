#include "forms/x11/shared/resume_record.h"

#include <unistd.h>

#include <cerrno>

namespace forms::x11 {

bool writeResumeRecord(int fd, const lock::HeldLock& lock) {
    if (!lock.held()) return false;
    const unsigned char* p = lock.encoded();
    std::size_t size = lock.encodedSize();
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readResumeRecord(int fd, ResumeRecord& out) {
    // One byte more than any record: a longer file is no record.
    lock::SecretBlock buffer;
    if (!buffer.make(lock::kLargestRecord + 1)) return false;
    std::size_t got = 0;
    while (got < lock::kLargestRecord + 1) {
        const ssize_t n = read(fd, buffer.data() + got, lock::kLargestRecord + 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return out.lock.storeEncoded(buffer.data(), got);
}

}  // namespace forms::x11
