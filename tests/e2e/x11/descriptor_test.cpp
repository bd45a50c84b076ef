// What the launcher takes from descriptors: the auto-start line (one line, its newline not
// part of it) and the lock a guard hands to a restarted program (texts with any byte in them).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "forms/x11/launch/descriptor_arguments.h"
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
    ASSERT_TRUE(parse({"karvelo98", "--resume-fd", "7", "--guard-fd", "12"}, a));
    EXPECT_EQ(a.resumeFd, 7);
    EXPECT_EQ(a.guardFd, 12);
    // Everything else is an ordinary command line, read as today.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"karvelo98", "--auto-start-fd"},
             {"karvelo98", "--auto-start-fd", "x"},
             {"karvelo98", "--auto-start-fd", "-1"},
             {"karvelo98", "--auto-start-fd", "3", "extra"},
             {"karvelo98", "--auto-start-fd", "99999999999"},
             {"karvelo98", "--resume-fd", "3"},
             {"karvelo98", "--resume-fd", "3", "--guard-fd", ""},
             {"karvelo98", "\\pw\\Marquee\\a"},
         }) {
        DescriptorArguments b;
        EXPECT_FALSE(parse(words, b)) << words.back();
    }
}

std::string readThroughPipe(const std::string& written) {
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
    char* line = forms::x11::readLineFromDescriptor(fds[0]);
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
    const std::string longLine(200000, 'x');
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
        {"\\" + longLine + "\\m\\a\n", "\\" + longLine + "\\m\\a"},
    };
    for (const auto& c : cases) EXPECT_EQ(readThroughPipe(c.written), c.read) << c.written.substr(0, 40);
}

TEST(DescriptorLine, ADescriptorThatCannotBeReadGivesNothing) {
    EXPECT_EQ(forms::x11::readLineFromDescriptor(-1), nullptr);
    const int closed = dup(0);
    close(closed);
    EXPECT_EQ(forms::x11::readLineFromDescriptor(closed), nullptr);
    const int directory = open("/", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(forms::x11::readLineFromDescriptor(directory), nullptr);
    close(directory);
}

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
    const int fd = memfd_create("record", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(forms::x11::writeResumeRecord(fd, held));
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    forms::x11::ResumeRecord record;
    ASSERT_TRUE(forms::x11::readResumeRecord(fd, record));
    const lock::LockRecord read = record.lock.record();
    EXPECT_EQ(read.mode, 'b');
    EXPECT_EQ(std::string(read.password, read.passwordLength), password);
    EXPECT_EQ(std::string(read.marquee, read.marqueeLength), marquee);
    forms::x11::freeResumeRecord(record);
    EXPECT_FALSE(record.lock.held());

    // Cut short at every length, or one byte too long: refused, nothing handed out.
    const off_t whole = lseek(fd, 0, SEEK_END);
    for (off_t cut = 0; cut < whole; ++cut) {
        ASSERT_EQ(ftruncate(fd, cut), 0);
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        forms::x11::ResumeRecord shorter;
        EXPECT_FALSE(forms::x11::readResumeRecord(fd, shorter)) << cut;
        EXPECT_FALSE(shorter.lock.held());
    }
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    ASSERT_TRUE(forms::x11::writeResumeRecord(fd, held));
    ASSERT_EQ(write(fd, "x", 1), 1);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    forms::x11::ResumeRecord longer;
    EXPECT_FALSE(forms::x11::readResumeRecord(fd, longer));
    close(fd);
}

}  // namespace
