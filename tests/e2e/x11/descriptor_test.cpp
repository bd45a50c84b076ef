// What the launcher takes from descriptors: the auto-start line (one line, its newline not
// part of it) and the lock a guard hands to a restarted program (texts with any byte in them).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "forms/x11/launch/descriptor_arguments.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/resume_record.h"

namespace {

using forms::x11::DescriptorArguments;

bool parse(std::vector<std::string> words, DescriptorArguments& out) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return forms::x11::parseDescriptorArguments(static_cast<int>(words.size()), argv.data(), out);
}

TEST(DescriptorArguments, OnlyTheExactFormsAreTaken) {
    DescriptorArguments a;
    ASSERT_TRUE(parse({"karvelo98", "--auto-start-fd", "0"}, a));
    EXPECT_EQ(a.autoStartFd, 0);
    ASSERT_TRUE(parse({"karvelo98", "--guard-fd", "12"}, a));
    EXPECT_EQ(a.guardFd, 12);
    // Everything else is an ordinary command line, read as today.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"karvelo98", "--auto-start-fd"},
             {"karvelo98", "--auto-start-fd", "x"},
             {"karvelo98", "--auto-start-fd", "-1"},
             {"karvelo98", "--auto-start-fd", "3", "extra"},
             {"karvelo98", "--auto-start-fd", "99999999999"},
             {"karvelo98", "--resume-fd", "3", "--guard-fd", "4"},
             {"karvelo98", "--guard-fd", ""},
             {"karvelo98", "--guard-fd", "3", "4"},
             {"karvelo98", "\\pw\\Marquee\\a"},
         }) {
        DescriptorArguments b;
        EXPECT_FALSE(parse(words, b)) << words.back();
    }
}

std::string readThroughPipe(const std::string& written, forms::x11::LineFault* faultOut = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // A writer of its own: a line longer than the pipe holds is read while it is written.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < written.size()) {
            const ssize_t n = write(fds[1], written.data() + done, written.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fds[1]);
    });
    forms::x11::LineFault fault = forms::x11::LineFault::None;
    char* line = forms::x11::readLineFromDescriptor(fds[0], fault);
    if (faultOut) *faultOut = fault;
    // The reader stops at the newline; what is left is drained so the writer can finish.
    char sink[4096];
    while (read(fds[0], sink, sizeof sink) > 0) {
    }
    writer.join();
    close(fds[0]);
    std::string out = line ? line : "<null>";
    std::free(line);
    return out;
}

TEST(DescriptorLine, OneLineWithoutItsNewline) {
    // The longest line taken: three fields at the lock's limit.
    const std::string field(forms::x11::kMaxLockText, 'x');
    const std::string longest = "\\" + field + "\\" + field + "\\" + field;
    const struct {
        std::string written, read;
    } cases[] = {
        {"\\s3cret\\Gone fishing\\a\n", "\\s3cret\\Gone fishing\\a"},
        {"\\s3cret\\Gone fishing\\a\r\n", "\\s3cret\\Gone fishing\\a"},
        {"\\s3cret\\Gone fishing\\a", "\\s3cret\\Gone fishing\\a"},
        {"\\first\\line\\a\n\\second\\line\\b\n", "\\first\\line\\a"},
        {"", ""},
        {"\n", ""},
        {"\\pa ss\\with\rcarriage\\a\n", "\\pa ss\\with\rcarriage\\a"},
        {longest + "\n", longest},
        {longest + "\r\n", longest},
        {longest, longest},
    };
    for (const auto& c : cases) EXPECT_EQ(readThroughPipe(c.written), c.read) << c.written.substr(0, 40);
}

TEST(DescriptorLine, ALineTooLongOrHoldingANulIsRefused) {
    using forms::x11::LineFault;
    const std::string field(forms::x11::kMaxLockText, 'x');
    const std::string longest = "\\" + field + "\\" + field + "\\" + field;
    const struct {
        std::string written;
        LineFault fault;
    } cases[] = {
        {longest + "y\n", LineFault::TooLong},
        {longest + "yyyyyyyy", LineFault::TooLong},
        {longest + "\r\r\n", LineFault::TooLong},
        {std::string("\\pw\0rd\\m\\a\n", 11), LineFault::HoldsNul},
        {std::string("\\pw\\m\\a\0\n", 9), LineFault::HoldsNul},
        // After the line, a NUL is not the line's.
        {std::string("\\pw\\m\\a\n\0", 9), LineFault::None},
    };
    for (const auto& c : cases) {
        LineFault fault = LineFault::None;
        const std::string read = readThroughPipe(c.written, &fault);
        EXPECT_EQ(fault, c.fault) << c.written.substr(0, 40);
        if (c.fault != LineFault::None) {
            EXPECT_EQ(read, "<null>");
        }
    }

    // /dev/zero: its first byte is a NUL; refused there, not read on.
    const int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    LineFault fault = LineFault::None;
    EXPECT_EQ(forms::x11::readLineFromDescriptor(zero, fault), nullptr);
    EXPECT_EQ(fault, LineFault::HoldsNul);
    close(zero);
}

TEST(DescriptorLine, ALineThatNeverEndsIsGivenUpInTime) {
    using forms::x11::LineFault;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Bytes that come slowly and never an end of line: given up at the deadline all the same.
    ASSERT_EQ(write(fds[1], "\\pw", 3), 3);
    LineFault fault = LineFault::None;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(forms::x11::readLineFromDescriptor(fds[0], fault, 300), nullptr);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(fault, LineFault::NoEndInTime);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));
    close(fds[0]);
    close(fds[1]);
}

TEST(DescriptorLine, ADescriptorThatCannotBeReadGivesNothing) {
    forms::x11::LineFault fault = forms::x11::LineFault::None;
    EXPECT_EQ(forms::x11::readLineFromDescriptor(-1, fault), nullptr);
    EXPECT_EQ(fault, forms::x11::LineFault::Unreadable);
    const int closed = dup(0);
    close(closed);
    EXPECT_EQ(forms::x11::readLineFromDescriptor(closed, fault), nullptr);
    EXPECT_EQ(fault, forms::x11::LineFault::Unreadable);
    const int directory = open("/", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(forms::x11::readLineFromDescriptor(directory, fault), nullptr);
    EXPECT_EQ(fault, forms::x11::LineFault::Unreadable);
    close(directory);
}

// One message on a socket pair, as the guard sends a record; the other end's reader takes it
// only from the process it names (this one, here).
TEST(ResumeRecord, EveryByteOfPasswordAndMarqueeSurvives) {
    const std::string password("a\\b\\\0c\n", 7);
    const std::string marquee = "Back \\ soon";
    lock::LockRecord lock;
    lock.mode = 'b';
    lock.password = password.data();
    lock.passwordLength = static_cast<std::uint32_t>(password.size());
    lock.marquee = marquee.data();
    lock.marqueeLength = static_cast<std::uint32_t>(marquee.size());
    lock::HeldLock held;
    ASSERT_TRUE(held.store(lock));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_TRUE(forms::x11::guard::stampSenders(pair[0]));
    ASSERT_TRUE(forms::x11::guard::stampSenders(pair[1]));
    ASSERT_TRUE(forms::x11::sendResumeRecord(pair[1], held));
    forms::x11::ResumeRecord record;
    ASSERT_TRUE(forms::x11::receiveResumeRecord(pair[0], getpid(), record, 1000));
    const lock::LockRecord read = record.lock.record();
    EXPECT_EQ(read.mode, 'b');
    EXPECT_EQ(std::string(read.password, read.passwordLength), password);
    EXPECT_EQ(std::string(read.marquee, read.marqueeLength), marquee);
    forms::x11::freeResumeRecord(record);
    EXPECT_FALSE(record.lock.held());

    // From another process than the guard: refused.
    ASSERT_TRUE(forms::x11::sendResumeRecord(pair[1], held));
    forms::x11::ResumeRecord fromAnother;
    EXPECT_FALSE(forms::x11::receiveResumeRecord(pair[0], getpid() + 1, fromAnother, 1000));
    EXPECT_FALSE(fromAnother.lock.held());

    // Cut short at every length, one byte too long, or another word: refused, nothing held.
    std::string whole(4, '\0');
    whole[0] = forms::x11::guard::kResume;
    whole.append(reinterpret_cast<const char*>(held.encoded()), held.encodedSize());
    std::vector<std::string> bad;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) bad.push_back(whole.substr(0, cut));
    bad.push_back(whole + "x");
    bad.push_back(std::string(1, forms::x11::guard::kHello) + whole.substr(1));
    bad.push_back(whole.substr(0, 1) + "\1" + whole.substr(2));
    for (const auto& message : bad) {
        ASSERT_EQ(send(pair[1], message.data(), message.size(), 0), static_cast<ssize_t>(message.size()));
        forms::x11::ResumeRecord wrong;
        EXPECT_FALSE(forms::x11::receiveResumeRecord(pair[0], getpid(), wrong, 1000)) << message.size();
        EXPECT_FALSE(wrong.lock.held());
    }
    // Nothing in time: refused.
    forms::x11::ResumeRecord none;
    EXPECT_FALSE(forms::x11::receiveResumeRecord(pair[0], getpid(), none, 50));
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
