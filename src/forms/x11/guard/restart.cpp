/*
 * Starts the launcher again with one end of a new socket pair, and on the restarted program's own
 * private pair sends the held lock and then the guard's Hello. Every step that fails closes the
 * descriptors it made or was given and gives false.
 */
#include "forms/x11/guard/restart.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/resume_record.h"

namespace forms::x11::guard {

bool startLock(const char* launcherPath, Started& out) {
    // Each side knows the other's messages by their sender (sender.h).
    int pair[2];
    if (!stampedPair(pair[0], pair[1])) return false;
    // Room for any int in decimal, with its sign and terminator.
    char guardText[16];
    std::snprintf(guardText, sizeof guardText, "%d", pair[1]);
    char* const args[] = {const_cast<char*>(launcherPath), const_cast<char*>("--guard-fd"), guardText, nullptr};

    // The one descriptor the new program is told about, and nothing else of the guard's.
    const int told[] = {pair[1]};
    const pid_t pid = forms::guard::startWithDescriptors(launcherPath, args, told, 1);
    // The guard's copy of the child's end goes whether or not the start worked, so only the child
    // holds it.
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    out.pid = pid;
    out.socket = pair[0];
    return true;
}

bool takePrivatePair(int fd, pid_t program, const lock::HeldLock& secret, std::uint32_t helloId) {
    // Checked in this order and stopped at the first failure, so nothing is sent on a pair that
    // program did not make.
    if (!isPrivatePairOf(fd, program) || !stampSenders(fd) || !sendResumeRecord(fd, secret) ||
        !sendHello(fd, helloId)) {
        close(fd);
        return false;
    }
    return true;
}

bool sendHello(int socket, std::uint32_t id) {
    Hello hello{};
    hello.type = kHello;
    hello.id = id;
    // MSG_NOSIGNAL makes a closed peer a failed send rather than a signal, MSG_DONTWAIT keeps a
    // full buffer from blocking the guard, and a partial send counts as failure.
    return send(socket, &hello, sizeof hello, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof hello;
}


}  // namespace forms::x11::guard
