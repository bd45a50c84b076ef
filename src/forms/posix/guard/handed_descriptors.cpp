/*
 * Starts a child that keeps only chosen descriptors across exec, with its signal state reset, and
 * reads a handed descriptor number back from an argument, accepting it only when open.
 */
#include "forms/posix/guard/handed_descriptors.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace forms::guard {

pid_t startWithDescriptors(const char* path, char* const* args, const int* keep, int count) {
    const pid_t pid = fork();
    // The parent gets the child's pid, or -1 when fork failed; only the child goes on.
    if (pid != 0) return pid;
    // The descriptors the child is told about, and nothing else of the starter's.
    for (int i = 0; i < count; ++i) fcntl(keep[i], F_SETFD, 0);
    sigset_t none;
    sigemptyset(&none);
    // A blocked-signal mask survives exec, so it is cleared here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    execv(path, args);
    // Reached only when execv failed.
    _exit(127);
}

bool parseDescriptor(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters ("7x" leaves end at 'x'), negatives and values past
    // int.
    if (!*text || *end || value < 0 || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return fcntl(out, F_GETFD) >= 0;
}

}  // namespace forms::guard
