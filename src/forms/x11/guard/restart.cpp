#include "forms/x11/guard/restart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/shared/resume_record.h"

namespace forms::x11::guard {

bool startLock(const char* launcherPath, const lock::HeldLock& secret, std::uint32_t helloId, Started& out) {
    // A memory file: written whole now, read by the new program when it gets there, seen by
    // no one else (and no pipe to fill up with a long password).
    const int record = memfd_create("karvelo98-resume", MFD_CLOEXEC);
    if (record < 0) return false;
    if (!writeResumeRecord(record, secret) ||
        lseek(record, 0, SEEK_SET) != 0) {
        close(record);
        return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        close(record);
        return false;
    }
    // Each side knows the other's messages by their sender (sender.h). Waiting before the
    // program reads anything: it knows the guard's windows from the start.
    if (!stampSenders(pair[0]) || !stampSenders(pair[1]) || !sendHello(pair[0], helloId)) {
        close(record);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    char recordText[16], guardText[16];
    std::snprintf(recordText, sizeof recordText, "%d", record);
    std::snprintf(guardText, sizeof guardText, "%d", pair[1]);
    char* const args[] = {const_cast<char*>(launcherPath), const_cast<char*>("--resume-fd"), recordText,
                          const_cast<char*>("--guard-fd"), guardText, nullptr};

    const int told[] = {record, pair[1]};
    const pid_t pid = forms::guard::startWithDescriptors(launcherPath, args, told, 2);
    close(record);
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    out.pid = pid;
    out.socket = pair[0];
    return true;
}

bool sendHello(int socket, std::uint32_t id) {
    Hello hello{};
    hello.type = kHello;
    hello.id = id;
    return send(socket, &hello, sizeof hello, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof hello;
}


}  // namespace forms::x11::guard
