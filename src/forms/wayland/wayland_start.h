#pragma once
// The Wayland module's one entry. The x11 launcher, which links only Xlib, hands the start to
// it when WAYLAND_DISPLAY is set: the module asks the compositor whether it offers a session
// lock and, when it does, runs the whole program there; when it does not, or no compositor
// answers, it returns at once, having touched nothing, and the launcher goes on as on any other
// session (X11 locks; XWayland is refused). Plain C types: the launcher
// has no C++ runtime.
#include "forms/x11/launch/lock_held_signal.h"

namespace forms::x11 {
struct ResumeRecord;
}

namespace forms::wayland {

struct WaylandStart {
    char* commandLine;                 // as given, before the password left the visible arguments;
                                       // the program wipes it once it has its own copy
    forms::x11::ResumeRecord* resume;  // a lock to bring back (then commandLine is empty), or null;
                                       // wiped once read
    int guardFd;                       // the guard that started this program (--guard-fd); -1: none
    forms::x11::LockHeldSignal lockHeld;  // told once `locked` came and every output is covered
};

// Returned when nothing was done: the compositor offers no session lock, or none answers.
inline constexpr int kNoSessionLock = -1;
inline constexpr int kNoCompositor = -2;

}  // namespace forms::wayland

// Runs the program until it ends and returns its exit status, or kNoSessionLock or kNoCompositor.
extern "C" [[gnu::visibility("default")]] int karvelo98_run_wayland(const forms::wayland::WaylandStart* start);
using KarveloRunWayland = int (*)(const forms::wayland::WaylandStart*);
inline constexpr const char* kKarveloRunWaylandSymbol = "karvelo98_run_wayland";
