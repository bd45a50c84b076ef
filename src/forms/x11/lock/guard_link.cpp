#include "forms/x11/lock/guard_link.h"

#include <FL/Fl.H>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"
#include "forms/x11/launch/guard_spawn.h"

namespace forms::x11 {
namespace {
// A guard that could not be replaced is tried again after this long.
constexpr double kRetrySeconds = 20.0;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

GuardLink::GuardLink(Display* display, InputGrabs& grabs, int socket, pid_t pid, bool toldLock)
    : display_(display), grabs_(grabs), socket_(socket), pid_(pid), startedByGuard_(socket >= 0 && pid < 0) {
    // What the launcher told: whatever the program says first replaces it.
    if (toldLock) telling_.assumeTold(0);
    if (getrandom(&digestKey_, sizeof digestKey_, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof digestKey_))
        digestKey_ = static_cast<std::uint64_t>(steadyMs()) * 0x9E3779B97F4A7C15ULL;
    if (socket_ >= 0) {
        joined();
        watch();
    } else {
        // The launcher could not start one: one more try, now that the program runs; only
        // then is the lock said to hold on without one.
        replace();
    }
}

// Whose messages count on this socket: the guard's. One this program started is its child;
// one that started this program is its parent (the launcher made this pair once private and
// took the lock on it from that parent, resume_record.h).
void GuardLink::joined() {
    guardPid_ = pid_ > 0 ? pid_ : getppid();
    heardHello_ = false;
    tookOver_ = false;
}

GuardLink::~GuardLink() {
    Fl::remove_timeout(&GuardLink::onRetry, this);
    unwatch();
    if (socket_ >= 0) close(socket_);
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

void GuardLink::watch() { Fl::add_fd(socket_, FL_READ, &GuardLink::onReadable, this); }

void GuardLink::unwatch() {
    if (socket_ >= 0) Fl::remove_fd(socket_);
}

void GuardLink::follow(const std::optional<LockState>& state) {
    if (telling_.ending()) return;
    // A lock the guard cannot be told whole is not told at all: cut, the one it brought back
    // would ask for another password than the one set. (A start asking for one is refused; a
    // password set later, from the options, can still be that long.)
    const LockState* shown = state ? &*state : nullptr;
    if (shown && !lock::withinLimits(shown->lock.record())) {
        tooLong_.say();
        shown = nullptr;
    } else if (shown) {
        tooLong_.over();
    }
    const std::optional<std::uint64_t> digest = shown ? std::optional(digestOf(*shown)) : std::nullopt;
    if (telling_.follow(digest) != lock::Tell::Nothing && socket_ >= 0) send(shown);
}

// FNV-1a over every field, keyed with a random number of this process's: tells a changed lock
// from the one told, without a copy of its password.
std::uint64_t GuardLink::digestOf(const LockState& state) const {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ digestKey_;
    const auto mix = [&h](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ULL;
    };
    const auto mixText = [&mix](const std::string& text) {
        const std::size_t size = text.size();
        mix(&size, sizeof size);
        mix(text.data(), size);
    };
    mix(&state.lock.mode, sizeof state.lock.mode);
    mixText(state.lock.password);
    mixText(state.lock.marquee);
    for (Window w : state.windows) mix(&w, sizeof w);
    mix(&state.layer, sizeof state.layer);
    return h;
}

void GuardLink::send(const LockState* state) {
    std::vector<unsigned char> message;
    if (!state) {
        message.push_back(guard::kUnlocked);
    } else {
        std::vector<std::uint32_t> ids;
        for (Window w : state->windows)
            if (ids.size() < kMaxLockWindows) ids.push_back(static_cast<std::uint32_t>(w));
        const auto windowCount = static_cast<std::uint32_t>(ids.size());
        const lock::LockRecord record = state->lock.record();
        message.resize(guard::lockedMessageSize(windowCount, record));
        if (!guard::writeLockedMessage(message.data(), ids.data(), windowCount, record)) {
            // Refused at the start: a lock the guard cannot be told never comes this far.
            tooLong_.say();
            return;
        }
    }
    // The guard puts its cover below windows that are on the server by now.
    XSync(display_, False);
    const ssize_t sent = ::send(socket_, message.data(), message.size(), MSG_NOSIGNAL);
    explicit_bzero(message.data(), message.size());
    if (sent == static_cast<ssize_t>(message.size())) telling_.told();
    else lost();
}

void GuardLink::endingOrdinarily() {
    if (!telling_.endingOrdinarily()) return;
    Fl::remove_timeout(&GuardLink::onRetry, this);
    tellGuardEnding(socket_);
}

void GuardLink::onReadable(int, void* data) {
    auto* self = static_cast<GuardLink*>(data);
    unsigned char message[16];
    pid_t sender = 0;
    const ssize_t n = guard::receiveStamped(self->socket_, message, sizeof message, sender, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The end of the socket carries no sender; an empty message does.
    if (n < 0 || (n == 0 && sender == 0)) {
        self->lost();
        return;
    }
    // Only the guard's own words, each as the guard writes it, each once: anyone else writing
    // into a copy of this socket could otherwise name windows the lock should trust, or one it
    // should unmap.
    if (sender != self->guardPid_ || self->guardPid_ <= 0) return;
    if (message[0] == guard::kHello && n == static_cast<ssize_t>(sizeof(guard::Hello)) && !self->heardHello_) {
        guard::Hello hello{};
        std::memcpy(&hello, message, sizeof hello);
        if (hello.pad[0] || hello.pad[1] || hello.pad[2]) return;
        self->heardHello_ = true;
        if (self->onGuardId) self->onGuardId(hello.id);
    }
    if (message[0] == guard::kReleased && n == static_cast<ssize_t>(sizeof(guard::HandOver)) && !self->tookOver_) {
        guard::HandOver handOver{};
        std::memcpy(&handOver, message, sizeof handOver);
        if (handOver.pad[0] || handOver.pad[1] || handOver.pad[2]) return;
        self->tookOver_ = true;
        self->takeOver(handOver.anchor);
    }
}

// The guard holds keyboard and pointer on its anchor window. Holding the server, so that no
// other client is served in between, the program unmaps the anchor (the guard's grabs end with
// their window's visibility) and grabs both itself; the backend then grabs as it always does
// (a grab again by the same client replaces the first), and lets go of what it does not want.
void GuardLink::takeOver(std::uint32_t anchor) {
    const Window root = DefaultRootWindow(display_);
    XGrabServer(display_);
    if (anchor) XUnmapWindow(display_, anchor);
    grabs_.takeKeyboard(root, true, true);
    grabs_.takePointer(root, true, true);
    XUngrabServer(display_);
    XFlush(display_);
    if (onReleased) onReleased();
}

void GuardLink::lost() {
    startedByGuard_ = false;
    unwatch();
    close(socket_);
    socket_ = -1;
    telling_.guardLost();
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
    if (!telling_.ending()) replace();
}

void GuardLink::replace() {
    GuardProcess guard;
    if (replacements_.take(steadyMs()) && spawnGuard(guard)) {
        socket_ = guard.socket;
        pid_ = guard.pid;
        noGuard_.over();
        joined();
        watch();
        if (onReplaced) onReplaced();
        return;
    }
    noGuard_.say();
    if (!retryScheduled_) {
        retryScheduled_ = true;
        Fl::add_timeout(kRetrySeconds, &GuardLink::onRetry, this);
    }
}

void GuardLink::onRetry(void* data) {
    auto* self = static_cast<GuardLink*>(data);
    self->retryScheduled_ = false;
    if (self->socket_ < 0 && !self->telling_.ending()) self->replace();
}

}  // namespace forms::x11
