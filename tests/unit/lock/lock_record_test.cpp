// The one encoding of a lock: what is written reads back byte for byte (any byte survives), and
// anything not written so, or past the limits, is refused with its reason.
#include "lock/lock_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lock/held_lock.h"
#include "record_of.h"

namespace {

// Builds a record that views the given strings and writes it into a buffer of exactly recordSize
// bytes. A refused write is flagged by the EXPECT but still returns the buffer, which then holds
// only the zeros it was created with.
std::vector<unsigned char> encode(char mode, const std::string& password, const std::string& marquee,
                                  const std::string& restore = "") {
    const lock::LockRecord record = recordOf(mode, password, marquee, restore);
    std::vector<unsigned char> out(lock::recordSize(record));
    EXPECT_TRUE(lock::writeRecord(record, out.data()));
    return out;
}

// Overwrites the four bytes at `at` with `value`, least significant byte first. For example,
// 0x01020304 becomes 04 03 02 01. The bytes arrive by value, so each case gets its own altered
// copy and the good record stays as written.
std::vector<unsigned char> withLength(std::vector<unsigned char> bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    return bytes;
}

}  // namespace

// The password holds a backslash, a NUL and a newline, and the restore part holds a zero byte, so
// the round trip must keep every byte and not stop at a terminator.
TEST(LockRecord, ReadsBackWhatWasWritten) {
    // The explicit length of 7 keeps the embedded NUL and the bytes after it, which a plain
    // literal would cut off.
    const std::string password("p\\a\0s\ns", 7);
    const auto bytes = encode('b', password, "Gone fishing", std::string("\x01\x00\x02", 3));
    lock::LockRecord read;
    // ASSERT rather than EXPECT, so the fields are never compared after a refused read.
    ASSERT_EQ(lock::readRecord(bytes.data(), bytes.size(), read), lock::RecordVerdict::Taken);
    EXPECT_EQ(read.mode, 'b');
    EXPECT_EQ(std::string(read.password, read.passwordLength), password);
    EXPECT_EQ(std::string(read.marquee, read.marqueeLength), "Gone fishing");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.restore), read.restoreLength), std::string("\x01\x00\x02", 3));
}

// Every case below is the good record altered in a single way, so each verdict traces to that one
// change.
TEST(LockRecord, RefusesWhatWasNotWrittenSo) {
    const auto good = encode('a', "pw", "M");
    auto longer = good;
    // A trailing zero byte is enough for the verdict Long: the total size must match the declared
    // lengths exactly.
    longer.push_back(0);
    auto badVersion = good;
    // Byte 0 holds the version.
    badVersion[0] = 9;
    auto badMode = good;
    // Byte 1 holds the mode; 'c' is refused here, while 'a' and 'b' read back elsewhere in these
    // tests.
    badMode[1] = 'c';
    auto badPad = good;
    // Byte 3 is padding and must stay zero.
    badPad[3] = 1;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        lock::RecordVerdict verdict;
    };
    // Offsets 4, 8 and 12 hold the password, marquee and restore lengths. Fifteen bytes are still
    // too few for the header. Setting the marquee length to 0xffffffff gives Limit rather than
    // Short, so the limits are checked before any sum of lengths is compared with the size.
    const std::vector<Case> cases = {
        {"nothing", {}, lock::RecordVerdict::Short},
        {"a header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 15), lock::RecordVerdict::Short},
        {"one byte short", std::vector<unsigned char>(good.begin(), good.end() - 1), lock::RecordVerdict::Short},
        {"one byte long", longer, lock::RecordVerdict::Long},
        {"an unknown version", badVersion, lock::RecordVerdict::Malformed},
        {"an unknown mode", badMode, lock::RecordVerdict::Malformed},
        {"padding set", badPad, lock::RecordVerdict::Malformed},
        {"a password past the limit", withLength(good, 4, lock::kMaxLockText + 1), lock::RecordVerdict::Limit},
        {"lengths that would wrap", withLength(good, 8, 0xffffffffu), lock::RecordVerdict::Limit},
        {"a platform part past its limit", withLength(good, 12, lock::kMaxRestoreBytes + 1), lock::RecordVerdict::Limit},
    };
    for (const Case& c : cases) {
        lock::LockRecord read;
        // The sentinel 'z' shows that readRecord leaves the output untouched whenever it refuses.
        read.mode = 'z';
        EXPECT_EQ(lock::readRecord(c.bytes.data(), c.bytes.size(), read), c.verdict) << c.name;
        EXPECT_EQ(read.mode, 'z') << c.name << ": a refused record gives nothing";
    }
}

// At every limit at once, the record's size equals kLargestRecord, so a buffer of that size holds
// any record that is allowed.
TEST(LockRecord, TheLimitsHoldOnWritingToo) {
    const std::string atLimit(lock::kMaxLockText, 'x');
    const auto largest = encode('a', atLimit, atLimit, std::string(lock::kMaxRestoreBytes, 'r'));
    EXPECT_EQ(largest.size(), lock::kLargestRecord);

    const std::string over(lock::kMaxLockText + 1, 'x');
    lock::LockRecord record;
    record.password = over.data();
    record.passwordLength = static_cast<std::uint32_t>(over.size());
    EXPECT_FALSE(lock::withinLimits(record));
    // The one-byte destination would be overrun by any real write, so an unchanged 0x5a shows that
    // writeRecord checks the limits before it writes anything.
    unsigned char untouched = 0x5a;
    EXPECT_FALSE(lock::writeRecord(record, &untouched));
    EXPECT_EQ(untouched, 0x5a);
    // With the length back in range, the mode 'c' alone is enough for withinLimits to fail.
    record.passwordLength = 0;
    record.mode = 'c';
    EXPECT_FALSE(lock::withinLimits(record));
}

// A refused storeEncoded leaves the previous lock in place, and encoded() returns the very bytes
// that were stored. store(record) encodes a plain record, and wipe() leaves nothing held and a
// null password.
TEST(HeldLock, KeepsTheLastGoodLockAndWipes) {
    lock::HeldLock held;
    EXPECT_FALSE(held.held());
    const auto first = encode('a', "first", "M");
    ASSERT_TRUE(held.storeEncoded(first.data(), first.size()));
    const auto broken = std::vector<unsigned char>(first.begin(), first.end() - 1);
    EXPECT_FALSE(held.storeEncoded(broken.data(), broken.size()));
    lock::LockRecord read = held.record();
    EXPECT_EQ(std::string(read.password, read.passwordLength), "first");
    // The held encoding is compared byte for byte with the stored input, not only field by field.
    EXPECT_EQ(std::vector<unsigned char>(held.encoded(), held.encoded() + held.encodedSize()), first);

    lock::LockRecord second;
    second.mode = 'b';
    second.password = "second";
    second.passwordLength = 6;
    ASSERT_TRUE(held.store(second));
    read = held.record();
    EXPECT_EQ(read.mode, 'b');
    EXPECT_EQ(std::string(read.password, read.passwordLength), "second");
    held.wipe();
    EXPECT_FALSE(held.held());
    EXPECT_EQ(held.record().password, nullptr);
}
