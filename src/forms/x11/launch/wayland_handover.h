#pragma once
// Handing a Wayland session to the Wayland module (forms/wayland/wayland_start.h). Plain C:
// this runs in the launcher, before anything is covered or any display opened.
namespace forms::x11 {

struct ResumeRecord;

// When WAYLAND_DISPLAY is set and the module is installed beside the other parts, loads it and
// lets it run the program; true then, with the program's exit status in status. false when the
// session is no Wayland session, the module is not there, or the compositor offers no session
// lock: the launcher goes on with the X11 program.
bool runOnWaylandSessionLock(char* commandLine, ResumeRecord* resume, int guardFd, int& status);

}  // namespace forms::x11
