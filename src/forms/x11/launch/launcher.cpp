// The karvelo98 executable: reads the command line, keeps the password off the visible one,
// opens the display, covers the screen when a lock is asked for, then loads the program
// module (program_module.h) and runs it. Links nothing but Xlib and the C library, so that
// exec to the first covered frame costs what the least screen locker costs.
#include <dlfcn.h>
#include <unistd.h>
#include <limits.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/posix/desktop_lock.h"
#include "forms/x11/launch/command_line.h"
#include "forms/x11/launch/daemonize.h"
#include "forms/x11/launch/descriptor_arguments.h"
#include "forms/x11/launch/early_cover.h"
#include "forms/x11/launch/guard_first_lock.h"
#include "forms/x11/launch/guard_spawn.h"
#include "forms/x11/launch/lock_held_signal.h"
#include "forms/x11/launch/program_parts.h"
#include "forms/x11/launch/program_module.h"
#include "lock/secret_memory.h"
#include "forms/x11/shared/resume_record.h"
#include "forms/x11/session/server_word.h"
#include "forms/x11/launch/signals.h"
#include "forms/x11/launch/wayland_handover.h"
#include "forms/x11/session/wayland_session.h"
#include "forms/x11/shared/xlib.h"
#include "startup/platform_main.h"


namespace {
struct FirstLock {
    Display* display;
    const forms::x11::EarlyCover* cover;
    const char* line;
};
// The launcher's X error policy: every error is dropped. Its requests are few (the first
// frame's covers and grabs, the overlay, reading what the server is) and each stands alone: one
// the server refuses costs that request only, never the start (Xlib's own handler would end
// the process with the screen half covered). The program module installs its own on loading.
int dropXError(Display*, XErrorEvent*) { return 0; }

struct StartSecrets {
    char* commandLine;
    forms::x11::ResumeRecord* resume;
};
void dropStartSecrets(void* context) {
    auto* secrets = static_cast<StartSecrets*>(context);
    if (secrets->commandLine) explicit_bzero(secrets->commandLine, std::strlen(secrets->commandLine));
    forms::x11::freeResumeRecord(*secrets->resume);
}

bool tellFirstLock(int socket, void* context) {
    const auto* first = static_cast<const FirstLock*>(context);
    return forms::x11::tellGuardFirstLock(socket, first->display, *first->cover, first->line);
}
}  // namespace

int karvelo::platformMain(int argc, char** argv) {
    // The only /proc file the launcher writes, opened while it still may.
    const int oomScore = forms::x11::openOomScore();
    // No core file and no reading of this process's memory by others, before the password
    // is read from anywhere.
    lock::keepProcessPrivate();
    const bool detach = forms::x11::takeDaemonizeSwitch(argc, argv);
    // Before anything else: what comes on a descriptor is taken and the descriptor closed.
    forms::x11::DescriptorArguments fromFd;
    forms::x11::ResumeRecord resume;
    char* commandLine = nullptr;
    if (!forms::x11::takeCommandLine(argc, argv, fromFd, resume, commandLine)) return 2;
    forms::x11::LockHeldSignal lockHeld;
    lockHeld.sleepLock = forms::x11::takeSleepLockDescriptor(fromFd.guardFd);
    const bool lockLine = resume.lock.held() || (commandLine && forms::x11::autoStartLocks(commandLine));
    // Sleep waits for a lock, not for a dialog.
    if (!lockLine) forms::x11::tellLockHeld(lockHeld);
    if (detach && !lockLine) {
        std::fputs("karvelo98: --daemonize (-f) returns once the lock holds, so it goes with a lock line "
                   "(an auto-start line that locks) alone\n",
                   stderr);
        std::free(commandLine);
        return 2;
    }
    // A lock the guard could not be told is no lock: refused before the display is opened.
    if (commandLine && forms::x11::autoStartTooLong(commandLine)) {
        std::fputs(forms::x11::kTooLongLine, stderr);
        std::free(commandLine);
        forms::x11::freeResumeRecord(resume);
        return 2;
    }
    // Detached only now: a line that is too long, or cannot be read, is refused by the command
    // itself; nothing has connected to a display yet.
    if (detach) {
        StartSecrets secrets{commandLine, &resume};
        const int parentStatus = forms::x11::detachUntilLockHeld(lockHeld, &dropStartSecrets, &secrets);
        if (parentStatus >= 0) {
            std::free(commandLine);
            return parentStatus;
        }
    }

    // A compositor that offers a session lock locks with it; the Wayland module runs the
    // program there. Any other session goes on below.
    int waylandStatus = 0;
    const forms::x11::WaylandHandover handover = forms::x11::runOnWaylandSessionLock(
        commandLine, resume.lock.held() ? &resume : nullptr, fromFd.guardFd, lockHeld, waylandStatus);
    const bool noSessionLock = handover == forms::x11::WaylandHandover::NoSessionLock;
    if (handover == forms::x11::WaylandHandover::Ran) {
        std::free(commandLine);
        forms::x11::freeResumeRecord(resume);
        return waylandStatus;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display) XSetErrorHandler(dropXError);
    const forms::x11::SessionEnvironment environment = forms::x11::sessionEnvironment();
    if (!display) {
        // A Wayland session without XWayland: nothing to show a box on, so the refusal is said
        // on stderr alone. The session goes to the desktop's own lock where logind takes it; the
        // status still says that this program's lock did not run.
        const auto sign = forms::x11::waylandSession(nullptr, environment);
        if (forms::x11::autoStartLocks(commandLine) && sign != forms::x11::WaylandSign::NoSign) {
            const bool desktopLocked = forms::posix::lockWithDesktopsOwnLock() == forms::posix::DesktopLock::Locked;
            forms::x11::sayLockRefused(sign, noSessionLock, desktopLocked);
            return forms::x11::kExitWaylandSession;
        }
        // A process out of descriptors fails here first: that is the reason worth saying.
        const int spare = dup(STDERR_FILENO);
        const bool noDescriptors = spare < 0 && errno == EMFILE;
        if (spare >= 0) close(spare);
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "karvelo98: cannot open the X display%s%s%s%s; the program does not start\n",
                     name ? " \"" : " (DISPLAY is not set)", name ? name : "", name ? "\"" : "",
                     noDescriptors ? " (no file descriptor is left)" : "");
        return 1;
    }

    // On a Wayland session no lock is put up at all: no cover, no grab, no guard. The program
    // refuses each lock its handlers ask for, where the person sees it.
    const forms::x11::ServerWord server = forms::x11::readServerWord(display);
    const forms::x11::WaylandSign wayland = forms::x11::waylandSession(&server, environment);
    const bool x11Session = wayland == forms::x11::WaylandSign::NoSign;

    // Before anything can lock: a signal from now on ends the program the orderly way.
    forms::x11::SignalPipe signals;
    forms::x11::EarlyCover earlyCover(display);
    if (x11Session && (resume.lock.held() || forms::x11::autoStartLocks(commandLine))) earlyCover.raise();

    // The guard, once the first frame is up: started here, or joined when it started us.
    // A guard that started us has the lock already; a new one is told it the moment it is
    // private, so that a program killed before its lock screen is up is brought back too. One that
    // cannot be started here is tried again once the program runs, which only then says
    // whether it holds on without one: a start that fails before that has no lock to hold.
    forms::x11::GuardProcess guard;
    FirstLock firstLock{display, &earlyCover, commandLine};
    if (fromFd.guardFd >= 0) guard.socket = fromFd.guardFd;
    else if (x11Session) forms::x11::spawnGuard(guard, &tellFirstLock, &firstLock);
    forms::x11::preferOomKill(oomScore);
    // A program the guard restarted that cannot start is one failed attempt of the guard's:
    // its lock is still due (the guard brings it back or asks for its password), so no
    // "ending" from here.
    const int endingTo = fromFd.guardFd >= 0 ? -1 : guard.socket;

    char path[PATH_MAX + 64];
    if (!forms::x11::programPartPath(KARVELO98_PROGRAM_MODULE, path, sizeof path)) {
        std::fprintf(stderr, "karvelo98: cannot find the program module %s\n", KARVELO98_PROGRAM_MODULE);
        forms::x11::tellGuardEnding(endingTo);
        return 1;
    }
    // Every symbol bound now: a missing one ends the start here, not a lock half way.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<KarveloRunProgram>(dlsym(module, kKarveloRunProgramSymbol)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "karvelo98: cannot load the program module: %s\n", dlerror());
        forms::x11::tellGuardEnding(endingTo);
        return 1;
    }
    const forms::x11::ProgramStart start{commandLine, display,   &signals,
                                         &earlyCover, guard.socket, guard.pid,
                                         resume.lock.held() ? &resume : nullptr, guard.toldFirst,
                                         wayland,     noSessionLock, lockHeld};
    const int status = run(&start);
    std::free(commandLine);
    forms::x11::freeResumeRecord(resume);
    return status;
}
