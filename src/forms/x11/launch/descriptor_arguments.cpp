#include "forms/x11/launch/descriptor_arguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "forms/x11/launch/command_line.h"
#include "forms/x11/shared/resume_record.h"

namespace forms::x11 {
namespace {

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

bool parseDescriptorArguments(int argc, char** argv, DescriptorArguments& out) {
    DescriptorArguments parsed;
    if (argc == 3 && std::strcmp(argv[1], "--auto-start-fd") == 0 && parseDescriptor(argv[2], parsed.autoStartFd)) {
        out = parsed;
        return true;
    }
    if (argc == 5 && std::strcmp(argv[1], "--resume-fd") == 0 && std::strcmp(argv[3], "--guard-fd") == 0 &&
        parseDescriptor(argv[2], parsed.resumeFd) && parseDescriptor(argv[4], parsed.guardFd)) {
        out = parsed;
        return true;
    }
    return false;
}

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

char* readLineFromDescriptor(int fd) {
    std::size_t capacity = 256, length = 0;
    char* line = static_cast<char*>(std::malloc(capacity));
    if (!line) return nullptr;
    bool failed = false, done = false;
    while (!done) {
        if (length + 1 == capacity) {
            char* grown = static_cast<char*>(std::malloc(capacity * 2));
            if (!grown) {
                failed = true;
                break;
            }
            std::memcpy(grown, line, length);
            explicit_bzero(line, length);
            std::free(line);
            line = grown;
            capacity *= 2;
        }
        const ssize_t n = read(fd, line + length, capacity - 1 - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        char* newline = static_cast<char*>(std::memchr(line + length, '\n', static_cast<std::size_t>(n)));
        if (newline) {
            // What follows the line is not ours to keep.
            explicit_bzero(newline, static_cast<std::size_t>(line + length + n - newline));
            length = static_cast<std::size_t>(newline - line);
            done = true;
        } else {
            length += static_cast<std::size_t>(n);
        }
    }
    if (failed) {
        explicit_bzero(line, length);
        std::free(line);
        return nullptr;
    }
    if (length > 0 && line[length - 1] == '\r' && done) --length;
    line[length] = '\0';
    return line;
}

bool takeCommandLine(int argc, char** argv, DescriptorArguments& fromFd, ResumeRecord& resume, char*& commandLine) {
    if (!parseDescriptorArguments(argc, argv, fromFd)) {
        commandLine = static_cast<char*>(std::malloc(joinedLength(argc, argv) + 1));
        if (!commandLine) return false;
        joinArgumentsInto(argc, argv, commandLine);
        blankAutoStartPassword(argc, argv);
        return true;
    }
    if (fromFd.autoStartFd >= 0) {
        commandLine = readLineFromDescriptor(fromFd.autoStartFd);
        if (!commandLine) {
            std::fprintf(stderr, "karvelo98: cannot read the auto-start line from descriptor %d: %s\n",
                         fromFd.autoStartFd, std::strerror(errno));
            return false;
        }
        retireDescriptor(fromFd.autoStartFd);
        return true;
    }
    if (!readResumeRecord(fromFd.resumeFd, resume)) {
        std::fprintf(stderr, "karvelo98: cannot read the lock to resume from descriptor %d\n", fromFd.resumeFd);
        return false;
    }
    retireDescriptor(fromFd.resumeFd);
    // The guard's socket is this program's alone: nothing it starts inherits it.
    fcntl(fromFd.guardFd, F_SETFD, FD_CLOEXEC);
    commandLine = static_cast<char*>(std::calloc(1, 1));
    return commandLine != nullptr;
}

}  // namespace forms::x11
