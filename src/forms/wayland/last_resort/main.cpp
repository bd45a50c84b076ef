// karvelo98-last-resort: the session lock guard's last resort (forms/posix/guard/
// session_lock_guard.h), started only by the guard as
//   karvelo98-last-resort --lock-fd N --guard-fd M
// (forms/posix/guard/last_resort_word.h). It locks the session itself and gives it back only
// for the lock's password; then, or when it cannot lock, it tells the guard in one byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/wayland/last_resort/last_resort_lock.h"
#include "lock/lock_record.h"
#include "lock/secret_memory.h"

namespace {

// The lock from the guard's memory file, into secret memory; the file is closed.
bool readLock(int fd, lock::HeldLock& held) {
    struct stat info {};
    bool taken = false;
    if (fstat(fd, &info) == 0 && info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= lock::kLargestRecord) {
        std::size_t size = static_cast<std::size_t>(info.st_size);
        const std::size_t length = size;
        if (void* block = lock::secretAllocate(size)) {
            auto* bytes = static_cast<unsigned char*>(block);
            std::size_t got = 0;
            while (got < length) {
                const ssize_t n = pread(fd, bytes + got, length - got, static_cast<off_t>(got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            taken = got == length && held.storeEncoded(bytes, length);
            lock::secretRelease(block, size);
        }
    }
    close(fd);
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the lock and its password are read: no core file, no reading of this memory by others.
    lock::keepProcessPrivate();
    int lockFd = -1, guardFd = -1;
    if (argc != 5 || std::strcmp(argv[1], "--lock-fd") != 0 || !forms::guard::parseDescriptor(argv[2], lockFd) ||
        std::strcmp(argv[3], "--guard-fd") != 0 || !forms::guard::parseDescriptor(argv[4], guardFd)) {
        std::fputs("karvelo98-last-resort: started by karvelo98-guard only\n", stderr);
        return 2;
    }
    fcntl(guardFd, F_SETFD, FD_CLOEXEC);
    // A guard that is gone is no reason to die: the lock stays up and still takes the password.
    signal(SIGPIPE, SIG_IGN);
    lock::HeldLock held;
    if (!readLock(lockFd, held)) {
        std::fputs("karvelo98-last-resort: the lock could not be read\n", stderr);
        return 1;
    }
    char word = 0;
    {
        forms::wayland::LastResortLock screen(held);
        word = screen.run();
    }
    held.wipe();
    if (word == 0) return 1;
    const ssize_t sent = send(guardFd, &word, 1, MSG_NOSIGNAL);
    static_cast<void>(sent);
    return 0;
}
