/*
 * Works out what this program starts from: its own arguments, an auto-start line read from a
 * descriptor, or a lock to resume that the guard which started it hands over. takeCommandLine
 * chooses the path. Plain arguments are joined, and the password is then blanked in argument
 * memory. A line descriptor is read under a deadline and a length limit, then retired. A guard
 * descriptor is checked against the parent process; a new stamped pair is passed through it, the
 * resume record is read from that pair, and the pair replaces the guard descriptor.
 */
#include "forms/x11/launch/descriptor_arguments.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "forms/x11/launch/command_line.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/resume_record.h"

namespace forms::x11 {
namespace {

// Accepts only a non-empty run of decimal digits, with no sign or blanks. It stops as soon as the
// value passes INT_MAX, so "2147483648" is refused and the long never overflows; out is left alone
// on failure.
bool parseDescriptor(const char* text, int& out) {
    if (!*text) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// Exactly one switch followed by one number; out is written only on success, and the field the
// switch does not name keeps the default of a fresh DescriptorArguments.
bool parseDescriptorArguments(int argc, char** argv, DescriptorArguments& out) {
    DescriptorArguments parsed;
    if (argc == 3 && std::strcmp(argv[1], "--auto-start-fd") == 0 && parseDescriptor(argv[2], parsed.autoStartFd)) {
        out = parsed;
        return true;
    }
    if (argc == 3 && std::strcmp(argv[1], "--guard-fd") == 0 && parseDescriptor(argv[2], parsed.guardFd)) {
        out = parsed;
        return true;
    }
    return false;
}

// Once closed, a descriptor from 0 to 2 would be handed to the next open as a standard stream, so
// /dev/null is put in its place. When open itself returns fd (the lowest free number), it already
// sits there and is kept.
void retireDescriptor(int fd) {
    close(fd);
    if (fd <= STDERR_FILENO) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

namespace {

// Monotonic time, so a change of the wall clock cannot move a deadline.
std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd has something to read (or its end) by the deadline; false when it passed.
bool readableBy(int fd, std::int64_t deadline) {
    // The time left is worked out again after each EINTR, so the wait never runs past the one
    // deadline in total; a poll error other than EINTR returns true and leaves it to read.
    for (;;) {
        const std::int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd one{fd, POLLIN, 0};
        const int n = poll(&one, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        // A descriptor poll cannot wait on is read as it is: read says what it is.
        return n != 0;
    }
}

}  // namespace

// On any fault, everything read is wiped and freed, and errno is kept for sayLineFault; the caller
// owns and frees a returned line.
char* readLineFromDescriptor(int fd, LineFault& fault, int waitMs) {
    fault = LineFault::None;
    // poll passes over a negative descriptor without a word: it is refused here.
    if (fd < 0) {
        errno = EBADF;
        fault = LineFault::Unreadable;
        return nullptr;
    }
    // Room for the longest line, a carriage return and the newline after it: anything longer
    // is refused as soon as it is seen, never kept.
    const std::size_t most = kMaxDescriptorLine + 2;
    char* line = static_cast<char*>(std::malloc(most + 1));
    if (!line) {
        fault = LineFault::Unreadable;
        return nullptr;
    }
    const std::int64_t deadline = nowMs() + waitMs;
    std::size_t length = 0;
    bool done = false;
    while (!done && fault == LineFault::None) {
        // Each read asks for at most the room left, so a full buffer with no newline in it is
        // refused as TooLong on the next turn.
        if (length == most) {
            fault = LineFault::TooLong;
            break;
        }
        if (!readableBy(fd, deadline)) {
            fault = LineFault::NoEndInTime;
            break;
        }
        const ssize_t n = read(fd, line + length, most - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fault = LineFault::Unreadable;
            break;
        }
        // End of file ends the line without a newline; done stays false, so a trailing carriage
        // return is kept as data.
        if (n == 0) break;
        char* newline = static_cast<char*>(std::memchr(line + length, '\n', static_cast<std::size_t>(n)));
        // end is the newline's index, so the newline itself is never counted in length.
        const std::size_t end = newline ? static_cast<std::size_t>(newline - line) : length + static_cast<std::size_t>(n);
        // A NUL would end the line where the program reads it, and lock with less than was sent.
        if (std::memchr(line + length, '\0', end - length)) fault = LineFault::HoldsNul;
        // What follows the line is not ours to keep.
        if (newline) explicit_bzero(newline, static_cast<std::size_t>(line + length + n - newline));
        length = end;
        done = newline != nullptr;
    }
    // Example: "pw\r\n" gives length 3, then 2 once the carriage return before the newline is
    // dropped.
    if (length > 0 && line[length - 1] == '\r' && done) --length;
    // A line of kMaxDescriptorLine + 1 characters plus its newline fits the buffer but is refused
    // here.
    if (fault == LineFault::None && length > kMaxDescriptorLine) fault = LineFault::TooLong;
    if (fault != LineFault::None) {
        const int saved = errno;
        explicit_bzero(line, most + 1);
        std::free(line);
        errno = saved;
        return nullptr;
    }
    line[length] = '\0';
    return line;
}

// On failure guardFd is still open and unchanged; on success the old one is closed and guardFd
// becomes this program's end of the new pair.
bool takeResumeFromGuard(int& guardFd, ResumeRecord& resume) {
    // The guard made the socket it started this program with, and is its parent.
    const pid_t guard = getppid();
    if (guard::makerOf(guardFd) != guard) return false;
    int mine = -1, theirs = -1;
    if (!guard::stampedPair(mine, theirs)) return false;
    const bool passed = guard::sendWithDescriptor(guardFd, guard::kPrivate, theirs);
    // The guard holds its own received copy by now, so this end is closed whether or not the send
    // worked.
    close(theirs);
    if (!passed || !receiveResumeRecord(mine, guard, resume, kResumeWaitMs)) {
        close(mine);
        return false;
    }
    close(guardFd);
    guardFd = mine;
    return true;
}

bool asksForDescriptor(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "--auto-start-fd") == 0 || std::strcmp(argv[1], "--guard-fd") == 0);
}

namespace {

// The one line a line from a descriptor that is not taken gets.
void sayLineFault(int fd, LineFault fault) {
    switch (fault) {
    case LineFault::TooLong:
        std::fprintf(stderr, "karvelo98: the auto-start line on descriptor %d is longer than %u bytes; nothing is locked\n",
                     fd, kMaxDescriptorLine);
        break;
    case LineFault::NoEndInTime:
        std::fprintf(stderr, "karvelo98: no end of line came on descriptor %d within %d seconds; nothing is locked\n",
                     fd, kDescriptorLineWaitMs / 1000);
        break;
    case LineFault::HoldsNul:
        std::fprintf(stderr, "karvelo98: the auto-start line on descriptor %d holds a NUL byte; nothing is locked\n", fd);
        break;
    case LineFault::Unreadable:
    case LineFault::None:
        std::fprintf(stderr, "karvelo98: cannot read the auto-start line from descriptor %d: %s\n", fd,
                     std::strerror(errno));
        break;
    }
}

}  // namespace

// False means nothing is locked; each path that fails says why on stderr, except when memory runs
// out.
bool takeCommandLine(int argc, char** argv, DescriptorArguments& fromFd, ResumeRecord& resume, char*& commandLine) {
    const bool parsed = parseDescriptorArguments(argc, argv, fromFd);
    if (!parsed && asksForDescriptor(argc, argv)) {
        std::fprintf(stderr, "karvelo98: %s takes one descriptor number (0 to %d); nothing is locked\n", argv[1],
                     INT_MAX);
        return false;
    }
    if (!parsed) {
        commandLine = static_cast<char*>(std::malloc(joinedLength(argc, argv) + 1));
        if (!commandLine) return false;
        joinArgumentsInto(argc, argv, commandLine);
        // The line is joined before blanking, so commandLine still holds the password the lock
        // needs.
        blankAutoStartPassword(argc, argv);
        return true;
    }
    if (fromFd.autoStartFd >= 0) {
        LineFault fault = LineFault::None;
        commandLine = readLineFromDescriptor(fromFd.autoStartFd, fault);
        if (!commandLine) {
            sayLineFault(fromFd.autoStartFd, fault);
            return false;
        }
        retireDescriptor(fromFd.autoStartFd);
        return true;
    }
    if (!takeResumeFromGuard(fromFd.guardFd, resume)) {
        std::fprintf(stderr, "karvelo98: cannot take the lock to resume from the guard on descriptor %d\n",
                     fromFd.guardFd);
        return false;
    }
    // An empty line: on this path the resume record carries the lock.
    commandLine = static_cast<char*>(std::calloc(1, 1));
    return commandLine != nullptr;
}

}  // namespace forms::x11
