#include "forms/x11/guard/guard_shell.h"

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

GuardShell::GuardShell(Display* display, int programSocket, const char* launcherPath)
    : display_(display),
      socket_(programSocket),
      launcherPath_(launcherPath),
      helloId_(static_cast<std::uint32_t>(XAllocID(display))),
      covers_(display),
      hold_(display),
      prompt_(display, secret_) {
    // The password passes through here: kept from swap as its pages are used, out of dumps.
    std::size_t size = largestProgramMessage();
    if (void* region = lock::secretAllocate(size)) {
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

GuardShell::~GuardShell() {
    if (socket_ >= 0) close(socket_);
    if (programExit_ >= 0) close(programExit_);
    lock::secretRelease(buffer_, bufferSize_);
    secret_.wipe();
}

void GuardShell::watchProgram(pid_t pid) {
    if (programExit_ >= 0) close(programExit_);
    program_ = pid;
    // Without a pidfd the end is known from the socket alone.
    programExit_ = pid > 0 ? openPidfd(pid) : -1;
}

void GuardShell::say(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

// --- the state machine's events and actions

void GuardShell::apply(lock::GuardEventKind kind, bool exitedZero) {
    lock::GuardEvent event{kind, nowMs(), exitedZero};
    const lock::GuardStep step = lock::guardStep(state_, event);
    state_ = step.state;
    carryOut(step.actions);
}

void GuardShell::carryOut(unsigned actions) {
    using namespace lock;
    if (actions & kRefuseMessage) refuse();
    if (actions & kSayAbnormalEnd) say(kAbnormalLine);
    if (actions & kHoldInput) holdAtOnce();
    if (actions & kKillProgram && child_ > 0) kill(child_, SIGKILL);
    if (actions & kHandOver) {
        covers_.holdOnTop(false);
        handOver();
    }
    if (actions & kLetInputGo) hold_.release();
    if (actions & kSayBack) say(kBackLine);
    if (actions & kHideCover) covers_.hide();
    if (actions & kWipeSecret) secret_.wipe();
    // Each of these feeds the machine the outcome, so they come last.
    if (actions & kRestart) tryRestart();
    if (actions & kLastResort) startPrompt();
}

bool GuardShell::eagerHold() const { return hold_.pending() && nowMs() - holdSince_ < kEagerHoldMs; }

int GuardShell::timeoutMs() const {
    if (hold_.pending()) return eagerHold() ? 0 : 1;
    std::int64_t due = prompt_.dueAt();
    if (due < 0) due = lock::guardNextDue(state_);
    if (due < 0) return -1;
    const std::int64_t left = due - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

int GuardShell::run() {
    const int xfd = ConnectionNumber(display_);
    for (;;) {
        drainX();
        if (done()) break;
        reap();
        if (hold_.pending()) hold_.retry();
        if (prompt_.onTime(nowMs())) {
            say(kPromptEndedLine);
            apply(lock::GuardEventKind::PasswordRight);
            break;
        }
        // Right after an abnormal end the restart waits for keyboard and pointer (or the
        // eager moments to pass); a restarted program that is too slow is ended meanwhile.
        if (!(eagerHold() && !state_.programRunning)) apply(lock::GuardEventKind::Tick);
        if (done()) break;
        XFlush(display_);

        if (programGone_ && socket_ >= 0) {
            programGone_ = false;
            // The program's last words are almost always first in line (or read already).
            // Past them, keyboard and pointer come first: reading what a flood queued behind
            // them takes a while, and the program's grabs are going now. A last word found
            // only then lets go again.
            onProgramReadable(kMessagesAtOnce);
            if (done()) break;
            if (socket_ >= 0 && programSaysLockUp()) holdAtOnce();
            if (socket_ >= 0) onProgramReadable(kMessagesLeftBehind);
            if (done()) break;
            if (socket_ >= 0) onProgramGone();
            if (done()) break;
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
            onProgramReadable(kMessagesAtOnce);
            if (done()) break;
        }
    }
    return 0;
}

void GuardShell::drainX() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (covers_.anchorUnmapped(event)) onAnchorUnmapped();
        covers_.onEvent(event);
        if (prompt_.onEvent(event, nowMs())) {
            say(kPromptEndedLine);
            apply(lock::GuardEventKind::PasswordRight);
            return;
        }
    }
}

void GuardShell::onAnchorUnmapped() {
    // Handing over: the program holds keyboard and pointer now.
    if (state_.phase == lock::GuardPhase::HandingOver) {
        apply(lock::GuardEventKind::HandOverDone);
        return;
    }
    // Someone else took the grabs' window away while the guard holds the screen: back it comes.
    if (hold_.wanted()) hold_.take(covers_.grabWindow(), true);
}

void GuardShell::reap() {
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == child_) {
            childStatus_ = status;
            childReaped_ = true;
        }
    }
}

void GuardShell::refuse() {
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

void GuardShell::onProgramReadable(int most) {
    for (int i = 0; i < most && !done(); ++i) {
        pid_t sender = 0;
        unsigned char none = 0;
        unsigned char* into = buffer_ ? buffer_ : &none;
        const std::size_t room = buffer_ ? bufferSize_ : 1;
        const ssize_t got = receiveStamped(socket_, into, room, sender, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got < 0 && errno == EINTR) continue;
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
        Verdict why = Verdict::Taken;
        if (sender != program_ || program_ <= 0) why = Verdict::Sender;
        else if (size > room) why = Verdict::Length;
        else why = readProgramWord(into, size, word);
        if (why == Verdict::Taken) handle(word);
        else refuse();
        lock::secretWipe(into, size < room ? size : room);
        if (socket_ < 0) return;
    }
}

void GuardShell::handle(const ProgramWord& word) {
    switch (word.type) {
        case kLocked:
            // What was held stays held if the new one cannot be.
            if (!secret_.store(word.lock)) return;
            // Below the lock screen: while the program lives the lock screen is what shows.
            if (word.windowCount > 0) {
                Window windows[kMaxLockWindows];
                for (std::uint32_t i = 0; i < word.windowCount; ++i) windows[i] = windowOf(word, i);
                covers_.placeBelow(windows, word.windowCount);
            }
            apply(lock::GuardEventKind::Locked);
            break;
        case kUnlocked:
            apply(lock::GuardEventKind::Unlocked);
            break;
        case kEnding:
            apply(lock::GuardEventKind::EndingSaid);
            break;
        default:
            break;
    }
}

// The lock is back, above the cover: keyboard and pointer go to the program. The guard keeps
// holding them and tells the program its anchor; the program takes them over in one step of
// its own (HandOver), and the anchor's unmapping tells the guard they are gone.
void GuardShell::handOver() {
    HandOver message{};
    message.type = kReleased;
    message.anchor = static_cast<std::uint32_t>(covers_.grabWindow());
    const ssize_t sent = send(socket_, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
    static_cast<void>(sent);  // a program that cannot hear it is going: its end is seen next
}

void GuardShell::onProgramGone() {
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

// The cover on top and keyboard and pointer asked for, without a pause for the first moments.
void GuardShell::holdAtOnce() {
    covers_.holdOnTop(true);
    if (!hold_.wanted()) holdSince_ = nowMs();
    hold_.take(covers_.grabWindow());
}

void GuardShell::startPrompt() {
    if (prompt_.shown()) return;
    if (!prompt_.show(covers_.promptWindow())) {
        say(kKeepTryingLine);
        apply(lock::GuardEventKind::LastResortFailed);
        return;
    }
    say(kCannotRestartLine);
}

void GuardShell::tryRestart() {
    Started started;
    if (!secret_.held() || !startLock(launcherPath_, secret_, helloId_, started)) {
        apply(lock::GuardEventKind::RestartFailed);
        return;
    }
    child_ = started.pid;
    childReaped_ = false;
    socket_ = started.socket;
    // Not reaped before this (only the loop reaps): the number is still the child's.
    watchProgram(child_);
    apply(lock::GuardEventKind::RestartStarted);
}

}  // namespace forms::x11::guard
