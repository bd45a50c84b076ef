#pragma once
// A lock the desktop cannot hold (a Wayland session, wayland_session.h) is refused where the
// person sees it, never put up to only look locked. Before each sync the handlers' changes are
// looked at: a lock screen they showed is taken back before it reaches the screen, and the
// forms are put back as they were shown at the sync before (which windows show, the marks in
// the forms' tags), so the options dialog or the ready window stays up, unlocked, as it was.
// The session is handed to the desktop's own lock through logind, where logind takes it: the
// person asked for a locked machine. Then a message box says why and what was locked, and the
// same goes to stderr. A start that had nothing else to show (an auto-start line) ends once the
// box is closed, with its own exit status (this program's lock did not run).
#include <string>
#include <vector>

#include "forms/engine.h"
#include "forms/x11/due_timer.h"
#include "forms/x11/session/wayland_session.h"

namespace forms::x11 {

class X11Backend;

class LockRefusal {
public:
    // noSessionLock: the compositor was asked and offers no session lock.
    LockRefusal(X11Backend& backend, Engine& engine, WaylandSign why, bool noSessionLock = false);
    LockRefusal(const LockRefusal&) = delete;
    LockRefusal& operator=(const LockRefusal&) = delete;

    // The backend's hook before every sync.
    void beforeSync();
    // A lock was refused with nothing else of the program's to show: the program ended for it.
    bool endedStart() const { return endedStart_; }

    // What the box says; desktopLocked: the desktop's own lock took the session.
    static std::string boxText(WaylandSign why, bool noSessionLock = false, bool desktopLocked = false);

private:
    struct Shown {
        Form* form;
        bool visible;
        std::string tag;
    };
    std::vector<Form*> forms() const;
    bool lockWanted() const;
    void remember();
    void putBack();
    void showBox();

    X11Backend& backend_;
    Engine& engine_;
    WaylandSign why_;
    bool noSessionLock_;
    std::vector<Shown> shown_;
    Form* active_ = nullptr;
    // The box comes from the loop, not from inside the sync that found the lock screen; a
    // timerfd wakes the loop, which then sees the program ended by it (FLTK's timeouts run
    // before the loop's wait, which would then sleep on).
    DueTimer box_{[this] { showBox(); }};
    bool boxDue_ = false;
    bool endedStart_ = false;
    // The last refused lock went to the desktop's own lock.
    bool desktopLocked_ = false;
};

}  // namespace forms::x11
