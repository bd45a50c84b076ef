// The guard's reading of the program's messages: exactly what the program writes is taken,
// and anything else (a flood of random or cut packets, or a lock with lengths that lie) is
// refused with its reason, whatever its first byte.
#include "forms/x11/guard/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/x11/shared/guard_protocol.h"
#include "unit/lock/record_of.h"

namespace guard = forms::x11::guard;
using guard::Verdict;

namespace {

// Builds a lock message with the same two calls the program uses: lockedMessageSize sizes the
// buffer and writeLockedMessage fills it. Every case below therefore starts from bytes exactly as
// written. A failed write marks the calling test failed but still returns the buffer.
std::vector<unsigned char> locked(char mode, std::vector<std::uint32_t> windows, const std::string& password,
                                  const std::string& marquee, const std::string& restore = "") {
    const auto count = static_cast<std::uint32_t>(windows.size());
    const lock::LockRecord record = recordOf(mode, password, marquee, restore);
    std::vector<unsigned char> out(guard::lockedMessageSize(count, record));
    EXPECT_TRUE(guard::writeLockedMessage(out.data(), windows.data(), count, record));
    return out;
}

// Where the lock's record starts in a message with one window.
constexpr std::size_t kRecordAt = sizeof(guard::LockedHeader) + sizeof(std::uint32_t);

// Overwrites the 32-bit field at `offset` of a lock message.
std::vector<unsigned char> withField(std::vector<unsigned char> message, std::size_t offset, std::uint32_t value) {
    std::memcpy(message.data() + offset, &value, sizeof value);
    return message;
}

// These offsets hold only for a message with one window, since kRecordAt counts one 32-bit window
// after the header. Every message they are applied to below is built from `good`, which has
// exactly one window.
constexpr std::size_t kWindowCountAt = offsetof(guard::LockedHeader, windowCount);
constexpr std::size_t kModeAt = kRecordAt + 1;
constexpr std::size_t kPasswordLengthAt = kRecordAt + 4;
constexpr std::size_t kMarqueeLengthAt = kRecordAt + 8;

}  // namespace

TEST(GuardMessages, TakesALockAsTheProgramWritesIt) {
    // Built with an explicit length of 7 so the zero byte inside is kept; a plain literal would
    // end the string at that byte.
    const std::string password("pa\0ss\\w", 7);  // any byte survives
    const auto message = locked('b', {0x400001, 0x400007}, password, "Marquee");
    guard::ProgramWord word;
    ASSERT_EQ(guard::readProgramWord(message.data(), message.size(), word), Verdict::Taken);
    EXPECT_EQ(word.type, guard::kLocked);
    EXPECT_EQ(word.lock.mode, 'b');
    ASSERT_EQ(word.windowCount, 2u);
    EXPECT_EQ(guard::windowOf(word, 0), 0x400001u);
    EXPECT_EQ(guard::windowOf(word, 1), 0x400007u);
    // Compared through pointer and length rather than as a C string, because the password holds a
    // zero byte.
    EXPECT_EQ(std::string(word.lock.password, word.lock.passwordLength), password);
    EXPECT_EQ(std::string(word.lock.marquee, word.lock.marqueeLength), "Marquee");
}

TEST(GuardMessages, TakesTheOneByteWords) {
    // The unlocked and ending words are a type byte and nothing more; a tail after either is
    // refused below as Length.
    for (const unsigned char type : {guard::kUnlocked, guard::kEnding}) {
        guard::ProgramWord word;
        EXPECT_EQ(guard::readProgramWord(&type, 1, word), Verdict::Taken);
        EXPECT_EQ(word.type, type);
    }
}

TEST(GuardMessages, RefusesWhatTheProgramDoesNotWrite) {
    const auto good = locked('a', {0x400001}, "pw", "M");
    std::vector<unsigned char> badPad = good;
    // Byte 2 lies in the header, and setting it to 1 must be refused as Malformed (the "padding
    // set" case).
    badPad[2] = 1;
    std::vector<unsigned char> badMode = good;
    badMode[kModeAt] = 'c';
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    const std::vector<unsigned char> shorter(good.begin(), good.end() - 1);
    // Cut one byte before the header ends; it is refused as Length, like the message that is one
    // byte short.
    const std::vector<unsigned char> headerOnly(good.begin(), good.begin() + sizeof(guard::LockedHeader) - 1);

    struct Case {
        const char* name;
        std::vector<unsigned char> message;
        Verdict verdict;
    };
    // The two lying lengths get different verdicts. A window count of 2 where only one window's
    // bytes follow is Malformed, while a password length of 1 instead of 2 gives Length. A marquee
    // length of 0xffffffff, whose sum with the other lengths would wrap a 32-bit total, is refused
    // as Limit. The guard's own hello and hand-over words are UnknownType, because this reader
    // takes only the program's words.
    const std::vector<Case> cases = {
        {"empty", {}, Verdict::Empty},
        {"unknown type", {'Z'}, Verdict::UnknownType},
        {"a zero byte", {0}, Verdict::UnknownType},
        {"the guard's hello", {guard::kHello, 0, 0, 0, 1, 0, 0, 0}, Verdict::UnknownType},
        {"the guard's hand-over", {guard::kReleased, 0, 0, 0, 1, 0, 0, 0}, Verdict::UnknownType},
        {"ending with a tail", {guard::kEnding, 0}, Verdict::Length},
        {"unlocked with a tail", {guard::kUnlocked, 'x', 'y'}, Verdict::Length},
        {"a lock cut inside its header", headerOnly, Verdict::Length},
        {"a lock one byte short", shorter, Verdict::Length},
        {"a lock one byte long", longer, Verdict::Length},
        {"a lock's window count lying", withField(good, kWindowCountAt, 2), Verdict::Malformed},
        {"a lock's password length lying", withField(good, kPasswordLengthAt, 1), Verdict::Length},
        {"too many windows", withField(good, kWindowCountAt, forms::x11::kMaxLockWindows + 1), Verdict::Limit},
        {"a password past the limit", withField(good, kPasswordLengthAt, forms::x11::kMaxLockText + 1), Verdict::Limit},
        {"lengths that wrap around", withField(good, kMarqueeLengthAt, 0xffffffffu), Verdict::Limit},
        {"an unknown mode", badMode, Verdict::Malformed},
        {"padding set", badPad, Verdict::Malformed},
    };
    for (const Case& c : cases) {
        guard::ProgramWord word;
        // Preset to a non-zero type so the check below shows the reader cleared the word on
        // refusal, rather than leaving it untouched.
        word.type = 'x';
        EXPECT_EQ(guard::readProgramWord(c.message.data(), c.message.size(), word), c.verdict) << c.name;
        EXPECT_EQ(word.type, 0) << c.name << ": a refused message gives no word";
    }
}

TEST(GuardMessages, TheLargestLockFitsAndOneMoreByteDoesNot) {
    const std::vector<std::uint32_t> windows(forms::x11::kMaxLockWindows, 5);
    const std::string text(forms::x11::kMaxLockText, 'x');
    auto message = locked('a', windows, text, text, std::string(lock::kMaxRestoreBytes, 'r'));
    // With every field at its cap (kMaxLockWindows windows, password and marquee of kMaxLockText
    // bytes each, kMaxRestoreBytes of restore), the message is exactly largestProgramMessage
    // bytes. A buffer of that size therefore holds any lock the reader takes, and one byte more is
    // refused as Length.
    EXPECT_EQ(message.size(), guard::largestProgramMessage());
    guard::ProgramWord word;
    EXPECT_EQ(guard::readProgramWord(message.data(), message.size(), word), Verdict::Taken);
    message.push_back('x');
    EXPECT_EQ(guard::readProgramWord(message.data(), message.size(), word), Verdict::Length);
}
