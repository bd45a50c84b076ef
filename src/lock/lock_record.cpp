/*
 * Encodes and decodes the lock record: writeRecord lays down a 16-byte header (version, mode, two
 * zero bytes, three little-endian 32-bit lengths), then the password, marquee and restore bytes
 * back to back. readRecordPrefix judges the header as its bytes arrive and returns views into the
 * input, and readRecord also refuses leftover bytes. withinLimits gates writing, so a written
 * record reads back as Taken.
 */
#include "lock/lock_record.h"

#include <cstring>

namespace lock {
namespace {
// The header: a version byte, the mode, two zero bytes, then the three lengths, little-endian.
constexpr unsigned char kVersion = 1;

// Low byte first: 300 is written as 0x2C, 0x01, 0, 0.
void putLength(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint32_t takeLength(const unsigned char* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{in[i]} << (8 * i);
    return value;
}
}  // namespace

// A length without a pointer is allowed only when it is zero, so the copies in writeRecord never
// read from null.
bool withinLimits(const LockRecord& record) {
    return isLockMode(record.mode) && record.passwordLength <= kMaxLockText && record.marqueeLength <= kMaxLockText &&
           record.restoreLength <= kMaxRestoreBytes && (record.password || record.passwordLength == 0) &&
           (record.marquee || record.marqueeLength == 0) && (record.restore || record.restoreLength == 0);
}

std::size_t recordSize(const LockRecord& record) {
    // The first length is widened to size_t, so the sum is done in size_t and cannot wrap at 32
    // bits.
    return kRecordHeaderSize + std::size_t{record.passwordLength} + record.marqueeLength + record.restoreLength;
}

bool writeRecord(const LockRecord& record, unsigned char* out) {
    if (!withinLimits(record)) return false;
    out[0] = kVersion;
    out[1] = static_cast<unsigned char>(record.mode);
    out[2] = out[3] = 0;
    putLength(out + 4, record.passwordLength);
    putLength(out + 8, record.marqueeLength);
    putLength(out + 12, record.restoreLength);
    // Texts follow in the order password, marquee, restore; readRecordPrefix takes them back in
    // that order.
    unsigned char* at = out + kRecordHeaderSize;
    if (record.passwordLength) std::memcpy(at, record.password, record.passwordLength);
    at += record.passwordLength;
    if (record.marqueeLength) std::memcpy(at, record.marquee, record.marqueeLength);
    at += record.marqueeLength;
    if (record.restoreLength) std::memcpy(at, record.restore, record.restoreLength);
    return true;
}

RecordVerdict readRecordPrefix(const unsigned char* in, std::size_t size, LockRecord& out, std::size_t& used) {
    used = 0;
    if (!in) return RecordVerdict::Short;
    // What has arrived of the header is judged at once: a stream that is not ours is known as
    // such without waiting for bytes that may never come.
    if (size > 0 && in[0] != kVersion) return RecordVerdict::Malformed;
    if (size > 1 && !isLockMode(static_cast<char>(in[1]))) return RecordVerdict::Malformed;
    if ((size > 2 && in[2] != 0) || (size > 3 && in[3] != 0)) return RecordVerdict::Malformed;
    // A length is checked as soon as its four bytes are there (8, 12 and 16 bytes for the three
    // fields), so an oversized length gives Limit even while the record is still Short.
    const std::uint32_t limits[3] = {kMaxLockText, kMaxLockText, kMaxRestoreBytes};
    for (int field = 0; field < 3; ++field)
        if (size >= std::size_t{8} + 4 * field && takeLength(in + 4 + 4 * field) > limits[field])
            return RecordVerdict::Limit;
    if (size < kRecordHeaderSize) return RecordVerdict::Short;
    const char mode = static_cast<char>(in[1]);
    const std::uint32_t password = takeLength(in + 4);
    const std::uint32_t marquee = takeLength(in + 8);
    const std::uint32_t restore = takeLength(in + 12);
    // With every length at its limit this is 16 + 2 × 65536 + 64 = 131152, far from any overflow.
    const std::size_t whole = kRecordHeaderSize + std::size_t{password} + marquee + restore;
    if (size < whole) return RecordVerdict::Short;
    // The record points into `in`; it is only valid while the caller keeps those bytes.
    const char* text = reinterpret_cast<const char*>(in + kRecordHeaderSize);
    out.mode = mode;
    out.password = text;
    out.passwordLength = password;
    out.marquee = text + password;
    out.marqueeLength = marquee;
    out.restore = in + kRecordHeaderSize + password + marquee;
    out.restoreLength = restore;
    used = whole;
    return RecordVerdict::Taken;
}

RecordVerdict readRecord(const unsigned char* in, std::size_t size, LockRecord& out) {
    std::size_t used = 0;
    LockRecord read;
    const RecordVerdict verdict = readRecordPrefix(in, size, read, used);
    if (verdict != RecordVerdict::Taken) return verdict;
    // `out` is written only on Taken: a record that reads fine but leaves bytes over gives Long.
    if (used != size) return RecordVerdict::Long;
    out = read;
    return RecordVerdict::Taken;
}

}  // namespace lock
