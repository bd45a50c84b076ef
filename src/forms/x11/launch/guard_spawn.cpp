#include "forms/x11/launch/guard_spawn.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/private_pair.h"
#include "forms/x11/launch/program_parts.h"

extern char** environ;

namespace forms::x11 {

bool spawnGuard(GuardProcess& out, GuardFirstWords first, void* context, bool sessionLock) {
    char guardPath[PATH_MAX + 64];
    char launcherPath[PATH_MAX];
    if (!programPartPath("karvelo98-guard", guardPath, sizeof guardPath)) return false;
    // The guard restarts a lock with the executable that started this one.
    const ssize_t n = readlink("/proc/self/exe", launcherPath, sizeof launcherPath - 1);
    if (n <= 0) return false;
    launcherPath[n] = '\0';

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // Each side knows the other's messages by their sender (guard/sender.h), this first word too.
    if (!guard::stampSenders(pair[0]) || !guard::stampSenders(pair[1])) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    char fdText[16];
    std::snprintf(fdText, sizeof fdText, "%d", pair[1]);
    char* const screenArgs[] = {guardPath, const_cast<char*>("--socket-fd"), fdText, launcherPath, nullptr};
    char* const sessionLockArgs[] = {guardPath, const_cast<char*>("--socket-fd"), fdText,
                                     const_cast<char*>("--session-lock"), launcherPath, nullptr};
    char* const* args = sessionLock ? sessionLockArgs : screenArgs;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attrs;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attrs);
    // Onto its own number: the guard's end is the one descriptor it inherits besides the
    // standard ones (the C library clears close-on-exec for a descriptor duplicated onto itself).
    posix_spawn_file_actions_adddup2(&actions, pair[1], pair[1]);
    // A session of its own: a Ctrl+C or hang-up meant for the program's terminal is not the
    // guard's (the program tells it when it ends).
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, guardPath, &actions, &attrs, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attrs);
    close(pair[1]);
    if (failed) {
        close(pair[0]);
        return false;
    }
    // Nothing secret on the pair the guard inherited: the lock is told on the one it passes
    // once private (guard_protocol.h).
    const int socket = takeGuardPrivatePair(pair[0], pid);
    close(pair[0]);
    if (socket < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    out.socket = socket;
    out.pid = pid;
    // The moment the guard is private, it knows the lock.
    out.toldFirst = first && first(socket, context);
    return true;
}

int takeGuardPrivatePair(int socket, pid_t guardPid) {
    return guard::receivePrivatePair(socket, guardPid, kGuardPrivateWaitMs);
}

void tellGuardEnding(int socket) {
    if (socket < 0) return;
    const unsigned char ending = guard::kEnding;
    send(socket, &ending, 1, MSG_NOSIGNAL);
}

int openOomScore() { return open("/proc/self/oom_score_adj", O_RDWR | O_CLOEXEC); }

void preferOomKill(int fd) {
    // Raising one's own score needs no privilege; lowering it would, so the guard's stays.
    if (fd < 0) return;
    char text[16] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    const int current = n > 0 ? std::atoi(text) : 0;
    const int raised = current + 500 < 1000 ? current + 500 : 1000;
    const int length = std::snprintf(text, sizeof text, "%d", raised);
    if (raised > current && length > 0) {
        const ssize_t written = pwrite(fd, text, static_cast<std::size_t>(length), 0);
        static_cast<void>(written);
    }
    close(fd);
}

}  // namespace forms::x11
