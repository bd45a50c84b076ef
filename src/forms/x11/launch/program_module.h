#pragma once
// The program on X11 is two files: the karvelo98 executable, which links only Xlib, and the
// program module beside it (FLTK, the forms, the handlers), which it loads. Loading FLTK and
// the libraries it pulls in (fonts, images, the C++ runtime) takes a couple of milliseconds;
// the executable covers the screen first when the command line asks for a lock, then loads
// the module and hands it what it has set up.
#include "forms/x11/launch/lock_held_signal.h"
#include "forms/x11/session/wayland_session.h"
#include "forms/x11/shared/xlib.h"

namespace forms::x11 {

class EarlyCover;
class SignalPipe;
struct ResumeRecord;

struct ProgramStart {
    char* commandLine;        // as given, before the password left the visible arguments; the
                              // module wipes it once it has its own copy
    Display* display;
    SignalPipe* signals;      // termination signals from before anything could lock
    EarlyCover* earlyCover;   // up when the command line asked for a lock; the backend takes it down
    int guardSocket;          // the program's end of the pair with its lock guard; -1: none runs
    int guardPid;             // the guard when the launcher started it; -1 when it started us
    ResumeRecord* resume;     // a lock to bring back (then commandLine is empty), or null; the
                              // module frees it (wiped) once it has its own copy
    bool guardToldLock;       // the launcher told the guard the lock its first frame stands for
    WaylandSign wayland;      // not NoSign: a Wayland session, where every lock is refused
    bool noSessionLock;       // its compositor was asked and offers no session lock
    LockHeldSignal lockHeld;  // told once the lock holds (the guard told of it too)
};

}  // namespace forms::x11

// The module's one entry: runs the program until it ends; returns the exit status.
extern "C" [[gnu::visibility("default")]] int karvelo98_run_program(const forms::x11::ProgramStart* start);
using KarveloRunProgram = int (*)(const forms::x11::ProgramStart*);
inline constexpr const char* kKarveloRunProgramSymbol = "karvelo98_run_program";
