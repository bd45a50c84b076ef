#pragma once
// Handing a Wayland session to the Wayland module (forms/wayland/wayland_start.h). Plain C:
// this runs in the launcher, before anything is covered or any display opened.
namespace forms::x11 {

struct LockHeldSignal;
struct ResumeRecord;

enum class WaylandHandover {
    Ran,            // the Wayland module ran the program: its status is the program's
    NotAsked,       // no WAYLAND_DISPLAY, no compositor answering it, or no module beside the
                    // other parts (or none loads)
    NoSessionLock,  // the compositor was asked and offers no session lock
};

// When WAYLAND_DISPLAY is set and the module is installed beside the other parts, loads it and
// lets it run the program (status then set). Otherwise the launcher goes on with the X11
// program, which refuses a Wayland session as before.
WaylandHandover runOnWaylandSessionLock(char* commandLine, ResumeRecord* resume, int guardFd,
                                        const LockHeldSignal& lockHeld, int& status);

}  // namespace forms::x11
