#include "forms/posix/session_guard_link.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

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

// The digest's key: drawn once per process, so that the digest tells nothing of the password
// to anyone who does not also hold the key.
std::uint64_t digestKey() {
    static const std::uint64_t key = [] {
        std::uint64_t k = 0;
        if (getrandom(&k, sizeof k, 0) != static_cast<ssize_t>(sizeof k)) k = static_cast<std::uint64_t>(steadyMs());
        return k | 1;
    }();
    return key;
}

// FNV-1a over the bytes in two lanes, each started from the key and with a multiplier of its own.
void mix(std::uint64_t (&lanes)[2], const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        lanes[0] = (lanes[0] ^ bytes[i]) * 0x100000001b3ULL;
        lanes[1] = (lanes[1] ^ bytes[i]) * 0x9e3779b97f4a7c15ULL;
    }
}
}  // namespace

LockDigest::LockDigest(const lock::LockRecord& record) : known_(true) {
    value_[0] = 0xcbf29ce484222325ULL ^ digestKey();
    value_[1] = 0x84222325cbf29ce4ULL ^ (digestKey() * 0x9e3779b97f4a7c15ULL);
    // Every length goes in beside its bytes: no two records give one stream.
    const std::uint32_t lengths[3] = {record.passwordLength, record.marqueeLength, record.restoreLength};
    mix(value_, &record.mode, 1);
    mix(value_, lengths, sizeof lengths);
    mix(value_, record.password, record.passwordLength);
    mix(value_, record.marquee, record.marqueeLength);
    mix(value_, record.restore, record.restoreLength);
}

SessionGuardLink::SessionGuardLink(int guardSocket) : socket_(guardSocket) {
    if (socket_ >= 0) {
        guardPid_ = wire::makerOf(socket_);
        wire::stampSenders(socket_);
        // The guard started this program with its lock: it knows one already.
        telling_.assumeTold(LockDigest{});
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
    std::optional<LockDigest> now;
    if (lock) now.emplace(*lock);
    // A guard found gone on the way is replaced and told at once, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const lock::Tell what = telling_.follow(now);
        if (what == lock::Tell::Nothing) return;
        // A guard is started for the first lock screen; until then there is nothing to guard.
        if (socket_ < 0 && (what != lock::Tell::Lock || !start())) return;
        if (send(what, lock)) return;
        lost();
    }
}

bool SessionGuardLink::send(lock::Tell what, const lock::LockRecord* lock) {
    if (what != lock::Tell::Lock) {
        const unsigned char unlocked = wire::kUnlocked;
        if (::send(socket_, &unlocked, 1, MSG_NOSIGNAL) != 1) return false;
        telling_.told();
        return true;
    }
    // Encoded for the send alone, and wiped after it.
    std::vector<unsigned char> message(wire::lockedMessageSize(0, *lock));
    if (!wire::writeLockedMessage(message.data(), nullptr, 0, *lock)) return true;  // out of limits: refused at the start, never told
    const bool sent = ::send(socket_, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    lock::secretWipe(message.data(), message.size());
    if (sent) telling_.told();
    return sent;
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
    // A new guard knows nothing: it is started and told the lock at the next follow, if one is up.
    telling_.guardLost();
}

}  // namespace forms::posix
