#include "forms/x11/guard/watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "forms/x11/guard/guard_protocol.h"
#include "forms/x11/guard/restart.h"

namespace forms::x11::guard {
namespace {
constexpr const char* kAbnormalLine =
    "karvelo98: the lock program ended abnormally; the guard keeps the screen locked and starts the lock again\n";
// Said once the new lock holds keyboard and pointer itself: from then on what is typed is the lock's.
constexpr const char* kBackLine = "karvelo98: the lock is back and holds the keyboard and the pointer\n";
constexpr const char* kCannotRestartLine =
    "karvelo98: the lock cannot be started again; the guard keeps the screen covered and keeps trying\n";
// Right after an abnormal end the guard asks for keyboard and pointer without pausing, so that
// its request is already waiting when the server lets go of the dead program's grabs (another
// client asking then may get them first), and starts the new lock only once it holds them.
// Past this, with another client holding one, it asks every millisecond and restarts anyway.
constexpr std::int64_t kEagerHoldMs = 50;
// How long a program that said it ends ordinarily may take to close its end.
constexpr int kEndingGraceMs = 3000;
}  // namespace

std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Watch::Watch(Display* display, int programSocket, const char* launcherPath)
    : display_(display),
      socket_(programSocket),
      launcherPath_(launcherPath),
      helloId_(static_cast<std::uint32_t>(XAllocID(display))),
      covers_(display),
      hold_(display) {
    // A program that never hears it only takes the guard's windows for another program's if
    // they fight its own for the top, which the guard's never do while the program lives.
    sendHello(socket_, helloId_);
}

Watch::~Watch() {
    if (socket_ >= 0) close(socket_);
    secret_.wipe();
}

void Watch::say(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

bool Watch::eagerHold() const { return hold_.pending() && nowMs() - holdSince_ < kEagerHoldMs; }

int Watch::timeoutMs() const {
    if (hold_.pending()) return eagerHold() ? 0 : 1;
    if (restoring_ && child_ < 0 && restartAt_ >= 0) {
        const std::int64_t left = restartAt_ - nowMs();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    if (restoring_ && child_ >= 0 && !childLocked_) {
        const std::int64_t left = childStartedAt_ + kLockUpWithinMs - nowMs();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    return -1;
}

int Watch::run() {
    const int xfd = ConnectionNumber(display_);
    for (;;) {
        drainX();
        reap();
        if (hold_.pending()) hold_.retry();
        if (restoring_ && socket_ < 0 && restartAt_ >= 0 && nowMs() >= restartAt_ && !eagerHold()) tryRestart();
        // A restarted program that never brings its lock up is ended; its socket then closes.
        if (restoring_ && child_ >= 0 && !childLocked_ && nowMs() >= childStartedAt_ + kLockUpWithinMs)
            kill(child_, SIGKILL);
        XFlush(display_);

        pollfd fds[2] = {{xfd, POLLIN, 0}, {socket_, POLLIN, 0}};
        const nfds_t count = socket_ >= 0 ? 2 : 1;
        if (poll(fds, count, timeoutMs()) < 0 && errno != EINTR) return 1;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The X server is gone, and with it everything there was to cover.
            return 1;
        }
        if (count == 2 && fds[1].revents) {
            if (onProgramReadable() == Next::Done) return 0;
        }
    }
}

void Watch::drainX() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (covers_.anchorUnmapped(event)) onAnchorUnmapped();
        covers_.onEvent(event);
    }
}

void Watch::onAnchorUnmapped() {
    if (handingOver_) {
        // The program holds keyboard and pointer now.
        handingOver_ = false;
        hold_.release();
        say(kBackLine);
        return;
    }
    // Someone else took the grabs' window away while the guard holds the screen: back it comes.
    if (hold_.wanted()) hold_.take(covers_.grabWindow(), true);
}

void Watch::reap() {
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

Watch::Next Watch::onProgramReadable() {
    for (;;) {
        // The size of the next message, without taking it.
        const ssize_t size = recv(socket_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Next::Go;
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) return onProgramGone();
        auto* message = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
        if (!message) return Next::Go;
        const ssize_t got = recv(socket_, message, static_cast<std::size_t>(size), MSG_DONTWAIT);
        Next next = Next::Go;
        if (got > 0) next = handle(message, static_cast<std::size_t>(got));
        explicit_bzero(message, static_cast<std::size_t>(size));
        std::free(message);
        if (next == Next::Done) return next;
        if (got <= 0) return onProgramGone();
    }
}

Watch::Next Watch::handle(const unsigned char* message, std::size_t size) {
    switch (message[0]) {
        case kLocked:
            onLocked(message, size);
            break;
        case kUnlocked:
            lockUp_ = false;
            covers_.hide();
            secret_.wipe();
            break;
        case kEnding:
            ending_ = true;
            lockUp_ = false;
            hold_.release();
            covers_.hide();
            secret_.wipe();
            break;
        default:
            break;
    }
    return Next::Go;
}

void Watch::onLocked(const unsigned char* message, std::size_t size) {
    LockedHeader header;
    if (size < sizeof header) return;
    std::memcpy(&header, message, sizeof header);
    if (header.windowCount > kMaxWindows || header.passwordLength > kMaxText || header.marqueeLength > kMaxText)
        return;
    const std::size_t windowBytes = std::size_t{header.windowCount} * sizeof(std::uint32_t);
    if (size != sizeof header + windowBytes + header.passwordLength + header.marqueeLength) return;
    if (header.mode != 'a' && header.mode != 'b') return;

    Window windows[kMaxWindows];
    for (std::uint32_t i = 0; i < header.windowCount; ++i) {
        std::uint32_t id = 0;
        std::memcpy(&id, message + sizeof header + i * sizeof id, sizeof id);
        windows[i] = id;
    }
    const char* password = reinterpret_cast<const char*>(message + sizeof header + windowBytes);
    const char* marquee = password + header.passwordLength;
    if (!secret_.store(static_cast<char>(header.mode), password, header.passwordLength, marquee,
                       header.marqueeLength))
        return;
    lockUp_ = true;
    // Below the lock screen: while the program lives the lock screen is what shows.
    if (header.windowCount > 0) covers_.placeBelow(windows, header.windowCount);

    if (restoring_) {
        childLocked_ = true;
        restoring_ = false;
        failureSaid_ = false;
        covers_.holdOnTop(false);
        handOver();
    }
}

// The lock is back, above the cover: keyboard and pointer go to the program. The guard keeps
// holding them and tells the program its anchor; the program takes them over in one step of
// its own (HandOver), and the anchor's unmapping tells the guard they are gone.
void Watch::handOver() {
    HandOver message{};
    message.type = kReleased;
    message.anchor = static_cast<std::uint32_t>(covers_.grabWindow());
    handingOver_ = send(socket_, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof message;
}

Watch::Next Watch::onProgramGone() {
    handingOver_ = false;
    close(socket_);
    socket_ = -1;
    const bool wasOurs = child_ >= 0;
    const bool settled = wasOurs && childLocked_ && nowMs() - childStartedAt_ >= kSettledMs;
    if (wasOurs) {
        // The end is known from the socket; the process goes too, and is reaped here so that
        // none of ours is left behind.
        for (int i = 0; i < kEndingGraceMs; ++i) {
            if (waitpid(child_, nullptr, WNOHANG) != 0) break;
            usleep(1000);
        }
        child_ = -1;
    }
    if (ending_) return Next::Done;
    if (!lockUp_ && !restoring_) return Next::Done;

    // An abnormal end with a lock screen up: the cover stays, input is taken, the lock comes back.
    if (!restoring_) say(kAbnormalLine);
    restoring_ = true;
    childLocked_ = false;
    failures_ = settled || !wasOurs ? 0 : failures_ + 1;
    if (failures_ >= kFailuresReported && !failureSaid_) {
        say(kCannotRestartLine);
        failureSaid_ = true;
    }
    covers_.holdOnTop(true);
    holdSince_ = nowMs();
    hold_.take(covers_.grabWindow());
    restartAt_ = nowMs() + restartDelayMs(failures_);
    return Next::Go;
}

void Watch::tryRestart() {
    restartAt_ = -1;
    Started started;
    if (!secret_.held() || !startLock(launcherPath_, secret_, helloId_, started)) {
        ++failures_;
        if (failures_ >= kFailuresReported && !failureSaid_) {
            say(kCannotRestartLine);
            failureSaid_ = true;
        }
        restartAt_ = nowMs() + restartDelayMs(failures_);
        return;
    }
    child_ = started.pid;
    socket_ = started.socket;
    childStartedAt_ = nowMs();
    childLocked_ = false;
}

}  // namespace forms::x11::guard
