#include "forms/x11/shared/resume_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "forms/x11/shared/guard_protocol.h"

namespace forms::x11 {
namespace {

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readText(int fd, char*& text, std::uint32_t& length) {
    if (!readAll(fd, &length, sizeof length) || length > kMaxLockText) return false;
    text = static_cast<char*>(std::malloc(length + 1));
    if (!text) return false;
    if (!readAll(fd, text, length)) return false;
    text[length] = '\0';
    return true;
}

}  // namespace

bool writeResumeRecord(int fd, char mode, const char* password, std::uint32_t passwordLength, const char* marquee,
                       std::uint32_t marqueeLength) {
    return writeAll(fd, &mode, 1) && writeAll(fd, &passwordLength, sizeof passwordLength) &&
           writeAll(fd, password, passwordLength) && writeAll(fd, &marqueeLength, sizeof marqueeLength) &&
           writeAll(fd, marquee, marqueeLength);
}

bool readResumeRecord(int fd, ResumeRecord& out) {
    ResumeRecord record;
    const bool ok = readAll(fd, &record.mode, 1) && (record.mode == 'a' || record.mode == 'b') &&
                    readText(fd, record.password, record.passwordLength) &&
                    readText(fd, record.marquee, record.marqueeLength);
    if (!ok) {
        freeResumeRecord(record);
        return false;
    }
    out = record;
    return true;
}

void freeResumeRecord(ResumeRecord& record) {
    if (record.password) explicit_bzero(record.password, record.passwordLength);
    std::free(record.password);
    std::free(record.marquee);
    record = ResumeRecord{};
}

}  // namespace forms::x11
