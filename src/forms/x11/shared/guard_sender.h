#pragma once
// Who sent a message on the program's and the guard's socket pair. Anyone with the user's
// ptrace rights can take a copy of either end (pidfd_getfd) and write into it, so neither side
// takes a message for the other's unless the kernel says it came from the other's process:
// every message carries its sender's process id (SO_PASSCRED, set on both ends when the pair is
// made, so that the kernel stamps even what is written before the reader runs). Plain C: the
// launcher, the program and the guard include it.
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace forms::x11::guard {

// Asks the kernel to stamp every message through this end, either way, with its sender.
inline bool stampSenders(int socket) {
    const int on = 1;
    return setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

// The process that made the pair (a socket pair's peer credentials are its maker's); -1 when
// the kernel does not say.
inline pid_t makerOf(int socket) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return -1;
    return cred.pid > 0 ? cred.pid : -1;
}

// Takes the next message into buffer (size bytes; a longer message is cut there and its length
// still returned, as recv does with MSG_TRUNC) and its sender's process id into sender (0 when
// it carries none). Descriptors passed along with it are closed at once (nobody fills this
// process's table), but for one passed alone when kept is given: it goes there (else -1).
// Returns what recvmsg returns.
inline ssize_t receiveStamped(int socket, void* buffer, std::size_t size, pid_t& sender, int flags,
                              int* kept = nullptr) {
    iovec part{buffer, size};
    // Room for the stamp and a few descriptors, so that any sent are seen and closed.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    sender = 0;
    if (kept) *kept = -1;
    const ssize_t got = recvmsg(socket, &header, flags | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (got < 0) return got;
    int passed = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET) continue;
        if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            ucred cred{};
            std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
            sender = cred.pid;
        } else if (c->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (fd < 0) continue;
                if (kept && ++passed == 1) *kept = fd;
                else close(fd);
            }
        }
    }
    // More than one: none is taken.
    if (kept && passed > 1 && *kept >= 0) {
        close(*kept);
        *kept = -1;
    }
    return got;
}

// Sends a 4-byte word of `type` (kPrivate) with one descriptor passed along.
inline bool sendWithDescriptor(int socket, unsigned char type, int fd) {
    unsigned char word[4] = {type, 0, 0, 0};
    iovec part{word, sizeof word};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    return sendmsg(socket, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof word);
}

// A new pair, both ends stamping senders (close-on-exec): mine for this side, theirs for the
// other (passed with kPrivate, or inherited by a process started now). False, nothing left
// open, when it could not be made.
inline bool stampedPair(int& mine, int& theirs) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    if (!stampSenders(pair[0]) || !stampSenders(pair[1])) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    mine = pair[0];
    theirs = pair[1];
    return true;
}

// Whether fd is a pair's end as stampedPair makes it, made by process maker.
inline bool isPrivatePairOf(int fd, pid_t maker) {
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) return false;
    return maker > 0 && makerOf(fd) == maker;
}

}  // namespace forms::x11::guard
