// The program on a real X display, in the program module: the x11 backend, the Program on
// it, and termination signals as events of the loop. The launcher has opened the display
// and, when a lock was asked for, covered the screen.
#include <FL/Fl.H>
#include "forms/x11/fltk_x.h"

#include <string.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "forms/x11/launch/early_cover.h"
#include "forms/x11/session/lock_refusal.h"
#include "lock/wipe_text.h"
#include "forms/x11/launch/program_module.h"
#include "forms/x11/resume_start.h"
#include "forms/x11/shared/resume_record.h"
#include "forms/x11/launch/signals.h"
#include "forms/x11/x11_backend.h"
#include "startup/program.h"

namespace {

struct SignalContext {
    forms::x11::SignalPipe* signals;
    forms::x11::X11Backend* backend;
    karvelo::Program* program;
};

void onSignalPipe(FL_SOCKET, void* data) {
    auto* ctx = static_cast<SignalContext*>(data);
    const int signo = ctx->signals->drain();
    if (signo == 0) return;
    ctx->program->endOnSignal(signo, sigabbrev_np(signo));
    // A popup menu runs its own loop; it must let go for the end to finish.
    ctx->backend->dismissMenus();
}

int runProgram(const forms::x11::ProgramStart& start) {
    if (start.signals->fd() < 0) {
        // Without the pipe a termination signal would kill the program with the desktop locked.
        std::fputs("karvelo98: cannot set up the handling of termination signals; the program does not start\n",
                   stderr);
        return 1;
    }
    forms::x11::X11Backend backend(start.display);
    backend.adoptEarlyCover(start.earlyCover);
    karvelo::Program program(backend, std::string(start.commandLine));
    // The program has its copy of the line; the launcher's is not kept past this.
    if (start.commandLine) explicit_bzero(start.commandLine, std::strlen(start.commandLine));
    backend.attach(program.engine());
    // On a Wayland session every lock the handlers ask for is refused, and the desktop (pointer,
    // panels, keyboard) is left alone throughout.
    std::unique_ptr<forms::x11::LockRefusal> refusal;
    if (start.wayland != forms::x11::WaylandSign::NoSign) {
        backend.desktop().leaveDesktopAlone();
        refusal = std::make_unique<forms::x11::LockRefusal>(backend, program.engine(), start.wayland,
                                                            start.noSessionLock);
        backend.beforeSync = [&refusal] { refusal->beforeSync(); };
    }
    SignalContext ctx{start.signals, &backend, &program};
    Fl::add_fd(start.signals->fd(), FL_READ, onSignalPipe, &ctx);

    // The lock guard follows the lock state, and ends with the program only on an ordinary end.
    // A desktop where every lock is refused has no lock to guard.
    if (!refusal) {
        backend.defence().linkGuard(
            start.guardSocket, start.guardPid, start.guardToldLock,
            [&program]() -> std::optional<forms::x11::LockFields> {
                auto fields = program.lockSnapshot();
                if (!fields) return std::nullopt;
                lock::LockText lock{fields->mode.front(), std::move(fields->password), std::move(fields->marquee)};
                lock::wipeText(fields->password);
                lock::wipeText(fields->marquee);
                return lock;
            },
            [&backend] { backend.retakeInput(); });
    }

    forms::x11::LockHeldSignal lockHeld = start.lockHeld;
    if (!refusal && (lockHeld.detachedParent >= 0 || lockHeld.sleepLock >= 0))
        backend.lockHeld = [&lockHeld] { forms::x11::tellLockHeld(lockHeld); };

    forms::x11::startProgram(program, start.resume);
    // The loop runs its own steps under the engine's fault policy: nothing thrown gets past it.
    backend.run();
    Fl::remove_fd(start.signals->fd());
    backend.beforeSync = nullptr;
    const int status = program.exitStatus();
    // A start that asked only for a lock the desktop cannot hold says so by its status too.
    return status == 0 && refusal && refusal->endedStart() ? forms::x11::kExitWaylandSession : status;
}

}  // namespace

// The launcher is built without exceptions: nothing may be thrown across this entry.
extern "C" int karvelo98_run_program(const forms::x11::ProgramStart* start) {
    try {
        return runProgram(*start);
    } catch (const std::exception& e) {
        // Only before the program existed (the engine ends everything after): nothing was locked.
        std::fprintf(stderr, "karvelo98: the program could not start: %s\n", e.what());
    } catch (...) {
        std::fputs("karvelo98: the program could not start\n", stderr);
    }
    return 1;
}
