#include "forms/x11/guard/guard_shell.h"

#include <sys/socket.h>

#include "forms/x11/shared/guard_protocol.h"

namespace forms::x11::guard {
namespace {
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
}  // namespace

using forms::guard::nowMs;

GuardShell::GuardShell(Display* display, int programSocket, const char* launcherPath)
    : GuardCore(programSocket, launcherPath, static_cast<std::uint32_t>(XAllocID(display))),
      display_(display),
      covers_(display),
      hold_(display),
      prompt_(display, secret()) {}

bool GuardShell::eagerHold() const { return hold_.pending() && nowMs() - holdSince_ < kEagerHoldMs; }

int GuardShell::screenTimeoutMs() const {
    if (hold_.pending()) return eagerHold() ? 0 : 1;
    const std::int64_t due = prompt_.dueAt();
    if (due < 0) return -1;
    const std::int64_t left = due - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

void GuardShell::turn() {
    drainX();
    if (done()) return;
    if (hold_.pending()) hold_.retry();
    prompt_.keyboardHeld(!hold_.wanted() || hold_.keyboardHeld());
    if (prompt_.onTime(nowMs())) {
        say(kPromptEndedLine);
        passwordRight();
        return;
    }
    XFlush(display_);
}

void GuardShell::drainX() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (covers_.anchorUnmapped(event)) onAnchorUnmapped();
        // The server broke the guard's grabs: taken anew at once (or, another client having
        // taken the keyboard meanwhile, every millisecond until it lets go).
        if (covers_.anchorGrabEnded(event) && hold_.wanted()) hold_.take(covers_.grabWindow(), true);
        covers_.onEvent(event);
        if (prompt_.onEvent(event, nowMs())) {
            say(kPromptEndedLine);
            passwordRight();
            return;
        }
    }
}

void GuardShell::onAnchorUnmapped() {
    // Handing over: the program holds keyboard and pointer now.
    if (state().phase == lock::GuardPhase::HandingOver) {
        apply(lock::GuardEventKind::HandOverDone);
        return;
    }
    // Someone else took the grabs' window away while the guard holds the screen: back it comes.
    if (hold_.wanted()) hold_.take(covers_.grabWindow(), true);
}

void GuardShell::placeBelow(const forms::guard::ProgramWord& word) {
    if (word.windowCount == 0) return;
    Window windows[kMaxLockWindows];
    for (std::uint32_t i = 0; i < word.windowCount; ++i) windows[i] = windowOf(word, i);
    covers_.placeBelow(windows, word.windowCount);
}

// The cover on top and keyboard and pointer asked for, without a pause for the first moments.
void GuardShell::holdInput() {
    covers_.holdOnTop(true);
    if (!hold_.wanted()) holdSince_ = nowMs();
    hold_.take(covers_.grabWindow());
}

// The lock is back, above the cover: keyboard and pointer go to the program. The guard keeps
// holding them and tells the program its anchor; the program takes them over in one step of
// its own (HandOver), and the anchor's unmapping tells the guard they are gone.
void GuardShell::handOver(int socket) {
    covers_.holdOnTop(false);
    HandOver message{};
    message.type = kReleased;
    message.anchor = static_cast<std::uint32_t>(covers_.grabWindow());
    const ssize_t sent = send(socket, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
    static_cast<void>(sent);  // a program that cannot hear it is going: its end is seen next
}

int GuardShell::lastResort() {
    if (prompt_.shown()) return -1;
    if (!prompt_.show(covers_.promptWindow())) {
        say(kKeepTryingLine);
        apply(lock::GuardEventKind::LastResortFailed);
        return -1;
    }
    say(kCannotRestartLine);
    return -1;
}

}  // namespace forms::x11::guard
