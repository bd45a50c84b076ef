/*
 * Takes the idle tool's sleep-lock descriptor from the environment, and later tells both waiters
 * that the lock holds. takeSleepLockDescriptor runs once, in the launcher. tellLockHeld can be
 * called more than once, because it sets each descriptor to -1 after using it.
 */
#include "forms/x11/launch/lock_held_signal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace forms::x11 {

int takeSleepLockDescriptor(int reserved) {
    const char* text = std::getenv("XSS_SLEEP_LOCK_FD");
    long value = -1;
    if (text && *text) {
        value = 0;
        // Decimal digits only: the first bad character, or a value past INT_MAX / 10 before
        // another digit, makes it -1. So "12x" gives -1.
        for (const char* p = text; *p && value >= 0; ++p) {
            if (*p < '0' || *p > '9' || value > INT_MAX / 10) value = -1;
            else value = value * 10 + (*p - '0');
        }
    }
    unsetenv("XSS_SLEEP_LOCK_FD");
    // The standard descriptors are never the tool's to have closed.
    if (value <= STDERR_FILENO || value > INT_MAX || value == reserved) return -1;
    const int fd = static_cast<int>(value);
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) return -1;
    return fd;
}

void tellLockHeld(LockHeldSignal& signal) {
    if (signal.detachedParent >= 0) {
        const char held = 'L';
        ssize_t n;
        // The send is retried when a signal interrupts it; a parent that has gone raises no
        // SIGPIPE.
        do n = send(signal.detachedParent, &held, 1, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        close(signal.detachedParent);
        signal.detachedParent = -1;
    }
    if (signal.sleepLock >= 0) {
        close(signal.sleepLock);
        signal.sleepLock = -1;
    }
}

}  // namespace forms::x11
