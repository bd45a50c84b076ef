#include "forms/posix/guard/guard_core.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "forms/x11/guard/restart.h"
#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/shared/guard_sender.h"

namespace forms::guard {
namespace {
namespace wire = forms::x11::guard;

constexpr const char* kAbnormalLine =
    "karvelo98: the lock program ended abnormally; the guard keeps the screen locked and starts the lock again\n";
// Said once the new lock holds keyboard and pointer itself: from then on what is typed is the lock's.
constexpr const char* kBackLine = "karvelo98: the lock is back and holds the keyboard and the pointer\n";
// How long a program whose socket closed may take to end.
constexpr int kEndingGraceMs = 3000;
// Messages read in one go before the loop looks at the screen and the program's end again: a
// flood of messages keeps the guard busy, never deaf.
constexpr int kMessagesAtOnce = 64;
// Once the program has ended, what it wrote before is still read, and no more than this: more
// than its socket's send buffer holds at once (about 200 KiB, some 400 of the smallest
// messages; a flood through a copy of its end shares that buffer).
constexpr int kMessagesLeftBehind = 1024;

// Close-on-exec from the start; -1 on kernels without pidfds (before Linux 5.3).
int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
}  // namespace

std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

GuardCore::GuardCore(int programSocket, const char* launcherPath, std::uint32_t helloId)
    : socket_(programSocket), launcherPath_(launcherPath), helloId_(helloId) {
    // The password passes through here: kept from swap as its pages are used, out of dumps.
    std::size_t size = wire::largestProgramMessage();
    if (void* region = lock::secretAllocate(size)) {
        buffer_ = static_cast<unsigned char*>(region);
        bufferSize_ = size;
    }
    wire::stampSenders(socket_);
    // The pair was made by the program that started the guard (its maker is the pair's peer):
    // its messages are the ones that count, until it ends.
    const pid_t maker = wire::makerOf(socket_);
    watchProgram(maker);
    // Still the guard's parent once watched: the pidfd is that program's, not a later one's
    // under a reused number. Otherwise it has ended already (the guard was given to init).
    if (maker < 0 || getppid() != maker) programGone_ = true;
    // The socket the guard was started with may have been copied before main made the guard
    // private: the pair from here on is a new one, passed to the program the way no copy reads
    // (guard_protocol.h). The program tells the first lock on it.
    int mine = -1, theirs = -1;
    if (wire::stampedPair(mine, theirs)) {
        const bool passed = wire::sendWithDescriptor(socket_, wire::kPrivate, theirs);
        close(theirs);
        if (passed) {
            close(socket_);
            socket_ = mine;
        } else {
            close(mine);
        }
    }
    // A program that never hears it only takes the guard's windows for another program's if
    // they fight its own for the top, which the guard's never do while the program lives.
    wire::sendHello(socket_, helloId_);
}

GuardCore::~GuardCore() {
    if (socket_ >= 0) close(socket_);
    if (programExit_ >= 0) close(programExit_);
    lock::secretRelease(buffer_, bufferSize_);
    secret_.wipe();
}

void GuardCore::watchProgram(pid_t pid) {
    if (programExit_ >= 0) close(programExit_);
    program_ = pid;
    // Without a pidfd the end is known from the socket alone.
    programExit_ = pid > 0 ? openPidfd(pid) : -1;
}

void GuardCore::say(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

// --- the state machine's events and actions

void GuardCore::apply(lock::GuardEventKind kind, bool exitedZero) {
    const lock::GuardStep step = lock::guardStep(state_, {kind, nowMs(), exitedZero});
    state_ = step.state;
    carryOut(step.actions);
}

void GuardCore::carryOut(unsigned actions) {
    using namespace lock;
    if (actions & kRefuseMessage) refuse();
    if (actions & kSayAbnormalEnd) say(kAbnormalLine);
    if (actions & kHoldInput) holdInput();
    if (actions & kKillProgram && child_ > 0) kill(child_, SIGKILL);
    if (actions & kHandOver) handOver(socket_);
    if (actions & kLetInputGo) letInputGo();
    if (actions & kSayBack) say(kBackLine);
    if (actions & kHideCover) hideCover();
    if (actions & kWipeSecret) secret_.wipe();
    // Each of these feeds the machine the outcome, so they come last.
    if (actions & kRestart) tryRestart();
    if (actions & kLastResort) {
        const int status = lastResort();
        if (status >= 0) finalStatus_ = status;
    }
}

void GuardCore::passwordRight() { apply(lock::GuardEventKind::PasswordRight); }

int GuardCore::timeoutMs() const {
    int timeout = screenTimeoutMs();
    const std::int64_t due = lock::guardNextDue(state_);
    if (due >= 0) {
        const std::int64_t left = due - nowMs();
        const int wait = left > 0 ? static_cast<int>(left) : 0;
        if (timeout < 0 || wait < timeout) timeout = wait;
    }
    return timeout;
}

int GuardCore::run() {
    for (;;) {
        turn();
        if (done()) break;
        reap();
        // Right after an abnormal end the restart may wait for the screen's input to be taken;
        // a restarted program that is too slow is ended meanwhile.
        if (!(restartWaits() && !state_.programRunning)) apply(lock::GuardEventKind::Tick);
        if (done()) break;

        if (programGone_ && socket_ >= 0) {
            programGone_ = false;
            // The program's last words are almost always first in line (or read already).
            // Past them, the input comes first: reading what a flood queued behind them takes
            // a while, and the program's hold is going now. A last word found only then lets go
            // again.
            onProgramReadable(kMessagesAtOnce);
            if (done()) break;
            if (socket_ >= 0 && programSaysLockUp()) holdInput();
            if (socket_ >= 0) onProgramReadable(kMessagesLeftBehind);
            if (done()) break;
            if (socket_ >= 0) onProgramGone();
            if (done()) break;
            continue;
        }
        const int screen = screenFd();
        pollfd fds[3] = {{screen, POLLIN, 0}, {socket_, POLLIN, 0}, {programExit_, POLLIN, 0}};
        const bool watching = socket_ >= 0;
        const nfds_t count = !watching ? 1 : programExit_ >= 0 ? 3 : 2;
        if (poll(fds, count, timeoutMs()) < 0 && errno != EINTR) return 1;
        if (screen >= 0 && screenGone(fds[0].revents)) return 1;
        // Its process has ended: what it said before still counts, then its end.
        if (watching && count == 3 && fds[2].revents) {
            programGone_ = true;
            continue;
        }
        if (watching && fds[1].revents) {
            onProgramReadable(kMessagesAtOnce);
            if (done()) break;
        }
    }
    return finalStatus_ >= 0 ? finalStatus_ : 0;
}

void GuardCore::reap() {
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == child_) {
            childStatus_ = status;
            childReaped_ = true;
        }
    }
}

void GuardCore::refuse() {
    ++refused_;
    // Said at the first and at every tenfold: a flood of them is reported, not echoed.
    if (refused_ < nextVerdictReport_) return;
    nextVerdictReport_ *= 10;
    char line[200];
    const int n = std::snprintf(line, sizeof line,
                                "karvelo98: the lock guard refused %lu messages on its socket (not the lock "
                                "program's, or not well-formed); the lock it knows stays as it was\n",
                                refused_);
    if (n > 0) say(line);
}

void GuardCore::onProgramReadable(int most) {
    for (int i = 0; i < most && !done(); ++i) {
        pid_t sender = 0;
        unsigned char none = 0;
        unsigned char* into = buffer_ ? buffer_ : &none;
        const std::size_t room = buffer_ ? bufferSize_ : 1;
        int passed = -1;
        const ssize_t got = wire::receiveStamped(socket_, into, room, sender, MSG_DONTWAIT, &passed);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got < 0 && errno == EINTR) continue;
        // A program that ends with a word of the guard's still unread (its hello) resets the
        // pair: the kernel says so once, ahead of what the program said last, which is still
        // queued and read next (its ending among it).
        if (got < 0 && errno == ECONNRESET) continue;
        if (got < 0) {
            onProgramGone();
            return;
        }
        if (got == 0 && sender == 0) {
            // No message but the end of the socket: nobody holds the program's end any more.
            pollfd end{socket_, POLLIN | POLLRDHUP, 0};
            if (poll(&end, 1, 0) > 0 && (end.revents & (POLLHUP | POLLRDHUP))) {
                onProgramGone();
                return;
            }
        }
        const std::size_t size = static_cast<std::size_t>(got);
        ProgramWord word;
        wire::Verdict why = wire::Verdict::Taken;
        if (sender != program_ || program_ <= 0) why = wire::Verdict::Sender;
        else if (size > room) why = wire::Verdict::Length;
        else why = wire::readProgramWord(into, size, word);
        if (why == wire::Verdict::Taken && word.type == wire::kPrivate) {
            takePrivate(passed);
            passed = -1;
        } else if (why == wire::Verdict::Taken) {
            handle(word);
        } else {
            refuse();
        }
        if (passed >= 0) close(passed);
        lock::secretWipe(into, size < room ? size : room);
        if (socket_ < 0) return;
    }
}

// A restarted program, private now, passes its private pair: the lock goes to it there, and
// the pair is the program's socket from then on. Only once, only from the program the guard
// started, and only a pair it made.
void GuardCore::takePrivate(int fd) {
    if (!awaitingPrivate_ || child_ <= 0 || program_ != child_ || fd < 0) {
        if (fd >= 0) close(fd);
        refuse();
        return;
    }
    // Closed there when it is not taken.
    if (!wire::takePrivatePair(fd, program_, secret_, helloId_)) {
        refuse();
        return;
    }
    awaitingPrivate_ = false;
    close(socket_);
    socket_ = fd;
}

void GuardCore::handle(const ProgramWord& word) {
    switch (word.type) {
        case wire::kLocked:
            // What was held stays held if the new one cannot be.
            if (!secret_.store(word.lock)) return;
            // Below the lock screen: while the program lives the lock screen is what shows.
            placeBelow(word);
            apply(lock::GuardEventKind::Locked);
            break;
        case wire::kUnlocked:
            apply(lock::GuardEventKind::Unlocked);
            break;
        case wire::kEnding:
            apply(lock::GuardEventKind::EndingSaid);
            break;
        default:
            break;
    }
}

void GuardCore::onProgramGone() {
    close(socket_);
    socket_ = -1;
    programGone_ = false;
    bool exitedZero = false;
    if (child_ >= 0) {
        // The end is known from the socket or the process; the process is reaped here, so that
        // none of ours is left behind and its exit status is known. One that lives on without
        // its socket is ended: a new lock is about to take its place.
        for (int i = 0; i < kEndingGraceMs && !childReaped_; ++i) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                childStatus_ = status;
                childReaped_ = true;
                break;
            }
            usleep(1000);
        }
        if (!childReaped_) {
            kill(child_, SIGKILL);
            childReaped_ = waitpid(child_, &childStatus_, 0) == child_;
        }
        exitedZero = childReaped_ && WIFEXITED(childStatus_) && WEXITSTATUS(childStatus_) == 0;
        child_ = -1;
        childReaped_ = false;
    }
    if (programExit_ >= 0) close(programExit_);
    programExit_ = -1;
    program_ = -1;
    apply(lock::GuardEventKind::ProgramGone, exitedZero);
}

void GuardCore::tryRestart() {
    wire::Started started;
    if (!secret_.held() || !wire::startLock(launcherPath_, started)) {
        apply(lock::GuardEventKind::RestartFailed);
        return;
    }
    child_ = started.pid;
    childReaped_ = false;
    socket_ = started.socket;
    awaitingPrivate_ = true;
    // Not reaped before this (only the loop reaps): the number is still the child's.
    watchProgram(child_);
    apply(lock::GuardEventKind::RestartStarted);
}

}  // namespace forms::guard
