#pragma once
// The guard on X: what it does, apart from its screen, is forms/posix/guard/guard_core.h's.
//
// The program tells it when a lock screen is up (with the lock and its windows), when none is
// up any more, and when it ends ordinarily. Only the program's own messages count: the kernel
// names every message's sender (sender.h), and a message from any other process, or one not
// exactly as the program writes it (messages.h), changes nothing and is counted and reported.
// The program ends when its process ends, whoever else holds a copy of its socket.
//
// An end without that last word is an abnormal end: with a lock screen up, the guard's cover
// is already under it and so is what the screen shows; the guard takes keyboard and pointer
// and starts the same lock again. When the new program's lock screen is up above the cover,
// the guard lets go of keyboard and pointer and tells it so, and it takes them. With no lock
// screen up the guard just ends. A restarted program's last word counts only if it then exits
// with status 0. A lock that cannot be brought back (three attempts in a row failed) is ended
// by its password all the same: the guard asks for it on its cover (prompt.h).
#include <X11/Xlib.h>

#include <cstdint>

#include "forms/posix/guard/guard_core.h"
#include "forms/x11/guard/covers.h"
#include "forms/x11/guard/hold.h"
#include "forms/x11/guard/prompt.h"

namespace forms::x11::guard {

// The guard's screen on X (forms/posix/guard/guard_core.h does the rest): covers that stand
// below the lock screens while the program lives and on top when it does not, keyboard and
// pointer taken on them, the hand-over of both to a restarted program, and the password prompt
// as the last resort.
class GuardShell final : public forms::guard::GuardCore {
public:
    GuardShell(Display* display, int programSocket, const char* launcherPath);

private:
    int screenFd() const override { return ConnectionNumber(display_); }
    void turn() override;
    int screenTimeoutMs() const override;
    bool restartWaits() const override { return eagerHold(); }
    void holdInput() override;
    void handOver(int socket) override;
    void letInputGo() override { hold_.release(); }
    void hideCover() override { covers_.hide(); }
    void placeBelow(const forms::guard::ProgramWord& word) override;
    int lastResort() override;

    void drainX();
    void onAnchorUnmapped();
    bool eagerHold() const;

    Display* display_;
    Covers covers_;
    Hold hold_;
    Prompt prompt_;
    std::int64_t holdSince_ = -1;  // when the guard began to take keyboard and pointer
};

}  // namespace forms::x11::guard
