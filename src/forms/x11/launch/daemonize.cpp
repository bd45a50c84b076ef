#include "forms/x11/launch/daemonize.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "forms/x11/launch/lock_held_signal.h"

namespace forms::x11 {

bool takeDaemonizeSwitch(int& argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "--daemonize") != 0 && std::strcmp(argv[1], "-f") != 0)) return false;
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
    return true;
}

int detachUntilLockHeld(LockHeldSignal& held, void (*dropSecrets)(void*), void* secrets) {
    // A socket pair rather than a pipe: the word is sent with MSG_NOSIGNAL, so a parent that is
    // gone (killed by the tool that ran it) costs the lock no SIGPIPE.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::fprintf(stderr, "karvelo98: cannot detach: %s\n", std::strerror(errno));
        return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "karvelo98: cannot detach: %s\n", std::strerror(errno));
        close(pair[0]);
        close(pair[1]);
        return 1;
    }
    if (child == 0) {
        close(pair[0]);
        // A hang-up or Ctrl+C meant for the caller's terminal is not the lock's.
        setsid();
        held.detachedParent = pair[1];
        return -1;
    }
    close(pair[1]);
    // The waiting side has no use for the password, and may wait long (a grab another program
    // keeps): its copy goes now.
    dropSecrets(secrets);
    // Sleep waits on the lock alone.
    if (held.sleepLock >= 0) close(held.sleepLock);
    held.sleepLock = -1;
    char byte = 0;
    ssize_t n;
    do n = read(pair[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    close(pair[0]);
    if (n == 1) return 0;
    // The pair closed without the word: the program ended (or will) before its lock held.
    int status = 0;
    pid_t waited;
    do waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace forms::x11
