#include "forms/posix/session_guard_link.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "forms/x11/launch/guard_spawn.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "lock/secret_memory.h"

namespace forms::posix {
namespace {
namespace wire = forms::x11::guard;

std::int64_t steadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

WipedBytes::WipedBytes(const lock::LockRecord& record) {
    std::vector<unsigned char> message(wire::lockedMessageSize(0, record));
    if (wire::writeLockedMessage(message.data(), nullptr, 0, record)) bytes_ = message;
    lock::secretWipe(message.data(), message.size());
}

WipedBytes& WipedBytes::operator=(const WipedBytes& other) {
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

void WipedBytes::wipe() {
    lock::secretWipe(bytes_.data(), bytes_.size());
    bytes_.clear();
}

SessionGuardLink::SessionGuardLink(int guardSocket) : socket_(guardSocket) {
    if (socket_ >= 0) {
        guardPid_ = wire::makerOf(socket_);
        wire::stampSenders(socket_);
        // The guard started this program with its lock: it knows one already.
        telling_.assumeTold(WipedBytes{});
    }
}

SessionGuardLink::~SessionGuardLink() {
    if (socket_ < 0) return;
    // What the guard said and this side never read goes first: a socket closed with unread
    // messages makes the guard's next read fail (ECONNRESET) before it reads what was sent last,
    // the ordinary end among it, and the guard would take the end for an abnormal one.
    unsigned char message[16];
    pid_t sender = 0;
    while (wire::receiveStamped(socket_, message, sizeof message, sender, MSG_DONTWAIT) > 0) {
    }
    close(socket_);
}

bool SessionGuardLink::start() {
    if (!starts_.take(steadyMs())) return false;
    forms::x11::GuardProcess guard;
    if (!forms::x11::spawnGuard(guard, nullptr, nullptr, true)) return false;
    socket_ = guard.socket;
    guardPid_ = guard.pid;
    wire::stampSenders(socket_);
    return true;
}

void SessionGuardLink::follow(const lock::LockRecord* lock) {
    if (telling_.ending()) return;
    std::optional<WipedBytes> now;
    if (lock) now.emplace(*lock);
    const lock::Tell what = telling_.follow(std::move(now));
    if (what == lock::Tell::Nothing) return;
    // A guard is started for the first lock screen; until then there is nothing to guard.
    if (socket_ < 0 && (what != lock::Tell::Lock || !start())) return;
    send(what);
}

void SessionGuardLink::send(lock::Tell what) {
    const unsigned char unlocked = wire::kUnlocked;
    const unsigned char* data = &unlocked;
    std::size_t size = 1;
    if (what == lock::Tell::Lock) {
        const std::vector<unsigned char>& bytes = telling_.current()->bytes();
        if (bytes.empty()) return;  // out of limits: refused at the start, never told
        data = bytes.data();
        size = bytes.size();
    }
    if (::send(socket_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) telling_.told();
    else lost();
}

void SessionGuardLink::endingOrdinarily() {
    if (!telling_.endingOrdinarily() || socket_ < 0) return;
    const unsigned char ending = wire::kEnding;
    ::send(socket_, &ending, 1, MSG_NOSIGNAL);
}

void SessionGuardLink::onReadable() {
    if (socket_ < 0) return;
    unsigned char message[16];
    pid_t sender = 0;
    const ssize_t n = wire::receiveStamped(socket_, message, sizeof message, sender, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The end of the socket carries no sender; what the guard says (its hello) needs no answer.
    if (n < 0 || (n == 0 && sender == 0)) lost();
}

void SessionGuardLink::lost() {
    close(socket_);
    socket_ = -1;
    if (guardPid_ > 0) waitpid(guardPid_, nullptr, WNOHANG);
    guardPid_ = -1;
    // A new guard knows nothing: it is told the lock now, if one is up.
    if (telling_.guardLost() == lock::Tell::Lock && start()) send(lock::Tell::Lock);
}

}  // namespace forms::posix
