// karvelo98-guard: the lock's guard (see forms/posix/guard/guard_core.h). Started by the program as
//   karvelo98-guard --socket-fd N [--session-lock] LAUNCHER
// with N its end of their socket pair and LAUNCHER the executable that restarts a lock. Links
// Xlib and its extensions and the C library, nothing else: it has to stay small and alive
// whatever happens to the program.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <fcntl.h>
#include <signal.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/posix/guard/handed_descriptors.h"
#include "forms/posix/guard/session_lock_guard.h"
#include "forms/x11/guard/guard_shell.h"
#include "lock/secret_memory.h"

namespace {

// The guard's X error policy: every error is dropped, unsaid. Windows of a program that just
// died, and stacking against them, fail now and then: a guard that stopped on that would be
// no guard, and one that said each would fill the log while it holds the screen.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    // Before the first message (the lock and its password) is read: no core file, and no
    // reading of this process's memory by others.
    lock::keepProcessPrivate();
    int socket = -1;
    const bool sessionLock = argc == 5 && std::strcmp(argv[3], "--session-lock") == 0;
    if ((argc != 4 && !sessionLock) || std::strcmp(argv[1], "--socket-fd") != 0 ||
        !forms::guard::parseDescriptor(argv[2], socket)) {
        std::fputs("karvelo98-guard: started by karvelo98 only\n", stderr);
        return 2;
    }
    const char* launcher = argv[argc - 1];
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    // Signals a terminal sends the program are not the guard's (it has a session of its own
    // too); a broken socket is read as the program's end, not a reason to die.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    if (sessionLock) {
        forms::guard::SessionLockGuard guard(socket, launcher);
        return guard.run();
    }

    // Its own X connection: no key is ever translated here, so the keyboard description
    // Xlib would otherwise fetch is left alone.
    XkbIgnoreExtension(True);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("karvelo98-guard: cannot open the X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreXError);

    int status = 0;
    {
        forms::x11::guard::GuardShell guard(display, socket, launcher);
        status = guard.run();
    }
    XCloseDisplay(display);
    return status;
}
