#include "forms/x11/guard/watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "forms/x11/shared/guard_protocol.h"
#include "forms/x11/guard/restart.h"
#include "forms/x11/shared/guard_sender.h"

namespace forms::x11::guard {
namespace {
constexpr const char* kAbnormalLine =
    "karvelo98: the lock program ended abnormally; the guard keeps the screen locked and starts the lock again\n";
// Said once the new lock holds keyboard and pointer itself: from then on what is typed is the lock's.
constexpr const char* kBackLine = "karvelo98: the lock is back and holds the keyboard and the pointer\n";
constexpr const char* kCannotRestartLine =
    "karvelo98: the lock cannot be started again; the guard keeps the screen covered and asks for the password "
    "itself\n";
constexpr const char* kKeepTryingLine =
    "karvelo98: the lock cannot be started again; the guard keeps the screen covered and keeps trying\n";
constexpr const char* kPromptEndedLine =
    "karvelo98: the right password was typed at the guard's prompt; the desktop is given back\n";
// Right after an abnormal end the guard asks for keyboard and pointer without pausing, so that
// its request is already waiting when the server lets go of the dead program's grabs (another
// client asking then may get them first), and starts the new lock only once it holds them.
// Past this, with another client holding one, it asks every millisecond and restarts anyway.
constexpr std::int64_t kEagerHoldMs = 50;
// How long a program whose socket closed may take to end.
constexpr int kEndingGraceMs = 3000;
// Messages read in one go before the loop looks at the X connection and the program's end
// again: a flood of messages keeps the guard busy, never deaf.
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

Watch::Watch(Display* display, int programSocket, const char* launcherPath)
    : display_(display),
      socket_(programSocket),
      launcherPath_(launcherPath),
      helloId_(static_cast<std::uint32_t>(XAllocID(display))),
      covers_(display),
      hold_(display),
      prompt_(display, secret_) {
    // The password passes through here: kept from swap as its pages are used, out of dumps.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = ((largestProgramMessage() + page - 1) / page) * page;
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region != MAP_FAILED) {
        mlock2(region, size, MLOCK_ONFAULT);
        madvise(region, size, MADV_DONTDUMP);
        buffer_ = static_cast<unsigned char*>(region);
        bufferSize_ = size;
    }
    stampSenders(socket_);
    // The pair was made by the program that started the guard (its maker is the pair's peer):
    // its messages are the ones that count, until it ends.
    const pid_t maker = makerOf(socket_);
    watchProgram(maker);
    // Still the guard's parent once watched: the pidfd is that program's, not a later one's
    // under a reused number. Otherwise it has ended already (the guard was given to init).
    if (maker < 0 || getppid() != maker) programGone_ = true;
    // A program that never hears it only takes the guard's windows for another program's if
    // they fight its own for the top, which the guard's never do while the program lives.
    sendHello(socket_, helloId_);
}

Watch::~Watch() {
    if (socket_ >= 0) close(socket_);
    if (programExit_ >= 0) close(programExit_);
    if (buffer_) {
        explicit_bzero(buffer_, bufferSize_);
        munmap(buffer_, bufferSize_);
    }
    secret_.wipe();
}

void Watch::watchProgram(pid_t pid) {
    if (programExit_ >= 0) close(programExit_);
    program_ = pid;
    // Without a pidfd the end is known from the socket alone.
    programExit_ = pid > 0 ? openPidfd(pid) : -1;
}

void Watch::say(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

bool Watch::eagerHold() const { return hold_.pending() && nowMs() - holdSince_ < kEagerHoldMs; }

int Watch::timeoutMs() const {
    if (hold_.pending()) return eagerHold() ? 0 : 1;
    std::int64_t due = -1;
    if (prompt_.dueAt() >= 0) due = prompt_.dueAt();
    else if (restoring_ && child_ < 0 && restartAt_ >= 0) due = restartAt_;
    else if (restoring_ && child_ >= 0 && !childLocked_) due = childStartedAt_ + kLockUpWithinMs;
    if (due < 0) return -1;
    const std::int64_t left = due - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

int Watch::run() {
    const int xfd = ConnectionNumber(display_);
    for (;;) {
        drainX();
        if (unlocked_) break;
        reap();
        if (hold_.pending()) hold_.retry();
        if (prompt_.onTime(nowMs())) break;
        if (restoring_ && socket_ < 0 && restartAt_ >= 0 && nowMs() >= restartAt_ && !eagerHold()) tryRestart();
        // A restarted program that never brings its lock up is ended; its end is then seen.
        if (restoring_ && child_ >= 0 && !childLocked_ && nowMs() >= childStartedAt_ + kLockUpWithinMs)
            kill(child_, SIGKILL);
        XFlush(display_);

        if (programGone_ && socket_ >= 0) {
            programGone_ = false;
            // The program's last words are almost always first in line (or read already).
            // Past them, keyboard and pointer come first: reading what a flood queued behind
            // them takes a while, and the program's grabs are going now. A last word found
            // only then lets go again.
            if (onProgramReadable(kMessagesAtOnce) == Next::Done) return 0;
            if (socket_ >= 0 && lockUp_ && !ending_) holdAtOnce();
            if (socket_ >= 0 && onProgramReadable(kMessagesLeftBehind) == Next::Done) return 0;
            if (socket_ >= 0 && onProgramGone() == Next::Done) return 0;
            continue;
        }
        pollfd fds[3] = {{xfd, POLLIN, 0}, {socket_, POLLIN, 0}, {programExit_, POLLIN, 0}};
        const bool watching = socket_ >= 0;
        const nfds_t count = !watching ? 1 : programExit_ >= 0 ? 3 : 2;
        if (poll(fds, count, timeoutMs()) < 0 && errno != EINTR) return 1;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The X server is gone, and with it everything there was to cover.
            return 1;
        }
        // Its process has ended: what it said before still counts, then its end.
        if (watching && count == 3 && fds[2].revents) {
            programGone_ = true;
            continue;
        }
        if (watching && fds[1].revents) {
            if (onProgramReadable(kMessagesAtOnce) == Next::Done) return 0;
        }
    }
    // The right password at the guard's own prompt: everything goes back as the lock would give it.
    covers_.hide();
    hold_.release();
    secret_.wipe();
    say(kPromptEndedLine);
    return 0;
}

void Watch::drainX() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (covers_.anchorUnmapped(event)) onAnchorUnmapped();
        covers_.onEvent(event);
        if (prompt_.onEvent(event, nowMs())) unlocked_ = true;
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
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == child_) {
            childStatus_ = status;
            childReaped_ = true;
        }
    }
}

void Watch::refuse(Verdict) {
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

Watch::Next Watch::onProgramReadable(int most) {
    for (int i = 0; i < most; ++i) {
        pid_t sender = 0;
        unsigned char none = 0;
        unsigned char* into = buffer_ ? buffer_ : &none;
        const std::size_t room = buffer_ ? bufferSize_ : 1;
        const ssize_t got = receiveStamped(socket_, into, room, sender, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Next::Go;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return onProgramGone();
        if (got == 0 && sender == 0) {
            // No message but the end of the socket: nobody holds the program's end any more.
            pollfd end{socket_, POLLIN | POLLRDHUP, 0};
            if (poll(&end, 1, 0) > 0 && (end.revents & (POLLHUP | POLLRDHUP))) return onProgramGone();
        }
        const std::size_t size = static_cast<std::size_t>(got);
        ProgramWord word;
        Verdict why = Verdict::Taken;
        if (sender != program_ || program_ <= 0) why = Verdict::Sender;
        else if (size > room) why = Verdict::Length;
        else why = readProgramWord(into, size, word);
        if (why == Verdict::Taken) handle(word);
        else refuse(why);
        explicit_bzero(into, size < room ? size : room);
        if (socket_ < 0) return Next::Go;
    }
    return Next::Go;
}

void Watch::handle(const ProgramWord& word) {
    switch (word.type) {
        case kLocked:
            onLocked(word);
            break;
        case kUnlocked:
            lockUp_ = false;
            covers_.hide();
            secret_.wipe();
            break;
        case kEnding:
            // A restarted program whose lock is not up yet has nothing to end: a launcher
            // that could not load it says so, and the lock it stands for is still due.
            if (restoring_) {
                refuse(Verdict::Malformed);
                break;
            }
            ending_ = true;
            lockUp_ = false;
            hold_.release();
            covers_.hide();
            break;
        default:
            break;
    }
}

void Watch::onLocked(const ProgramWord& word) {
    // What was held stays held if the new one cannot be.
    if (!secret_.store(word.mode, word.password, word.passwordLength, word.marquee, word.marqueeLength)) return;
    ending_ = false;
    lockUp_ = true;
    // Below the lock screen: while the program lives the lock screen is what shows.
    if (word.windowCount > 0) {
        Window windows[kMaxLockWindows];
        for (std::uint32_t i = 0; i < word.windowCount; ++i) windows[i] = windowOf(word, i);
        covers_.placeBelow(windows, word.windowCount);
    }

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
    programGone_ = false;
    const bool wasOurs = child_ >= 0;
    const bool settled = wasOurs && childLocked_ && nowMs() - childStartedAt_ >= kSettledMs;
    bool exitedWell = !wasOurs;
    if (wasOurs) {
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
        exitedWell = childReaped_ && WIFEXITED(childStatus_) && WEXITSTATUS(childStatus_) == 0;
        child_ = -1;
        childReaped_ = false;
    }
    if (programExit_ >= 0) close(programExit_);
    programExit_ = -1;
    program_ = -1;
    // The program's own last word, and (for one the guard started) its ordinary exit.
    if (ending_ && exitedWell) {
        hold_.release();
        covers_.hide();
        return Next::Done;
    }
    const bool lockKnown = lockUp_ || restoring_ || (ending_ && secret_.held());
    ending_ = false;
    if (!lockKnown) {
        hold_.release();
        covers_.hide();
        return Next::Done;
    }

    // An abnormal end with a lock screen up: the cover stays, input is taken, the lock comes back.
    if (!restoring_) say(kAbnormalLine);
    restoring_ = true;
    lockUp_ = true;
    childLocked_ = false;
    holdAtOnce();
    if (settled || !wasOurs) failures_ = 0;
    else failedAttempt();
    if (!prompt_.shown()) restartAt_ = nowMs() + restartDelayMs(failures_);
    return Next::Go;
}

// The cover on top and keyboard and pointer asked for, without a pause for the first moments.
void Watch::holdAtOnce() {
    covers_.holdOnTop(true);
    if (!hold_.wanted()) holdSince_ = nowMs();
    hold_.take(covers_.grabWindow());
}

// One more attempt in a row that did not bring the lock back: after a few the guard asks for
// the password itself.
void Watch::failedAttempt() {
    ++failures_;
    if (failures_ < kFailuresReported || failureSaid_) return;
    failureSaid_ = true;
    startPrompt();
}

void Watch::startPrompt() {
    if (prompt_.shown()) return;
    if (!prompt_.show(covers_.promptWindow())) {
        say(kKeepTryingLine);
        return;
    }
    say(kCannotRestartLine);
    restartAt_ = -1;
}

void Watch::tryRestart() {
    restartAt_ = -1;
    Started started;
    if (!secret_.held() || !startLock(launcherPath_, secret_, helloId_, started)) {
        failedAttempt();
        if (!prompt_.shown()) restartAt_ = nowMs() + restartDelayMs(failures_);
        return;
    }
    child_ = started.pid;
    childReaped_ = false;
    socket_ = started.socket;
    // Not reaped before this (only the loop reaps): the number is still the child's.
    watchProgram(child_);
    childStartedAt_ = nowMs();
    childLocked_ = false;
}

}  // namespace forms::x11::guard
