// karvelo98-last-resort: the session lock guard's last resort (forms/posix/guard/
// session_lock_guard.h), started only by the guard as
//   karvelo98-last-resort --guard-fd M
// (forms/posix/guard/last_resort_word.h). It locks the session itself and gives it back only
// for the lock's password; then, or when it cannot lock, it tells the guard in one byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/wayland/last_resort/last_resort_lock.h"
#include "forms/x11/launch/descriptor_arguments.h"
#include "forms/x11/shared/resume_record.h"
#include "lock/secret_memory.h"

int main(int argc, char** argv) {
    // Before the lock and its password are read: no core file, no reading of this memory by others.
    lock::keepProcessPrivate();
    int guardFd = -1;
    if (argc != 3 || std::strcmp(argv[1], "--guard-fd") != 0 || !forms::guard::parseDescriptor(argv[2], guardFd)) {
        std::fputs("karvelo98-last-resort: started by karvelo98-guard only\n", stderr);
        return 2;
    }
    fcntl(guardFd, F_SETFD, FD_CLOEXEC);
    // A guard that is gone is no reason to die: the lock stays up and still takes the password.
    signal(SIGPIPE, SIG_IGN);
    // The lock comes on a pair made now that this process is private (the socket it was started
    // with may have been copied before); that pair is the guard's from here on.
    forms::x11::ResumeRecord resume;
    if (!forms::x11::takeResumeFromGuard(guardFd, resume)) {
        std::fputs("karvelo98-last-resort: the lock could not be read\n", stderr);
        return 1;
    }
    char word = 0;
    {
        forms::wayland::LastResortLock screen(resume.lock);
        word = screen.run();
    }
    forms::x11::freeResumeRecord(resume);
    if (word == 0) return 1;
    const ssize_t sent = send(guardFd, &word, 1, MSG_NOSIGNAL);
    static_cast<void>(sent);
    return 0;
}
