#include "forms/wayland/session_lock_run.h"

#include <string.h>

#include <cstdio>
#include <exception>
#include <string>

#include "forms/wayland/client/connection.h"
#include "forms/wayland/draw/text_source.h"
#include "forms/wayland/event_loop.h"
#include "forms/wayland/program_run.h"
#include "forms/wayland/wayland_backend.h"
#include "forms/wayland/wayland_start.h"
#include "forms/x11/launch/command_line.h"
#include "forms/x11/launch/signals.h"
#include "startup/program.h"

namespace forms::wayland {
namespace {

// No X server: the Wayland program's own loop, and only the lock screens can be shown.
int runNative(Connection& connection, forms::x11::SignalPipe& signals, const WaylandStart& start) {
    PollLoop loop;
    WaylandBackend backend(connection, loop);
    backend.refuseOtherForms();
    karvelo::Program program(backend, std::string(start.commandLine));
    backend.attach(program.engine());
    GuardFollow guard(start.guardFd, program, backend, loop);
    forms::x11::LockHeldSignal lockHeld = start.lockHeld;
    backend.synced = [&] {
        guard.follow();
        if ((lockHeld.detachedParent >= 0 || lockHeld.sleepLock >= 0) && backend.lockHolds() &&
            connection.roundtrip()) {
            // The compositor has every surface's buffer before anyone is told.
            forms::x11::tellLockHeld(lockHeld);
        }
    };
    loop.watch(signals.fd(), [&] {
        const int signo = signals.drain();
        if (signo != 0) program.engine().guarded([&] { program.endOnSignal(signo, sigabbrev_np(signo)); });
    });
    loop.watch(connection.fd(), [&] { backend.onReadable(); });

    startProgram(program, start);
    bool fontsAsked = false;
    // Every step runs under the engine's fault policy: a fault ends the program in order.
    while (!backend.ended()) {
        program.engine().guarded([&] {
            bool wantsWrite = false;
            if (!backend.beforeWait(wantsWrite) || backend.ended()) return;
            // The lock, where the start asks for one, has been asked for by now: the text's
            // libraries and fonts load while the compositor makes the session locked.
            if (!fontsAsked) {
                fontsAsked = true;
                startLoadingText();
            }
            // A socket too full to take the requests is waited on too.
            loop.waitOnce(wantsWrite ? connection.fd() : -1, [&] {
                bool more = false;
                connection.flush(more);
            });
        });
    }
    program.engine().guarded([&] { backend.giveBack(); });
    guard.ended(program.engine().endedByFault() || program.engine().leftLock() || backend.droppedUnderLock());
    backend.synced = nullptr;
    loop.unwatch(connection.fd());
    loop.unwatch(signals.fd());
    return backend.exitStatus().value_or(program.exitStatus());
}

int run(const WaylandStart& start, OrdinaryRun ordinary) {
    const auto connection = Connection::open();
    if (!connection) return kNoCompositor;
    if (!connection->offersSessionLock()) return kNoSessionLock;
    // From here on this session is locked with its compositor's lock.
    forms::x11::SignalPipe signals;
    if (signals.fd() < 0) {
        // Without the pipe a termination signal would kill the program under a lock.
        std::fputs("karvelo98: cannot set up the handling of termination signals; the program does not start\n",
                   stderr);
        return 1;
    }
    // A lock asked for on the command line (or brought back) shows nothing but its lock screen:
    // it is put up without waiting for an X server (which a compositor may only start when a
    // client first calls on it). Any other start shows its dialogs on the X server where one
    // answers.
    const bool lockLine = start.resume || forms::x11::autoStartLocks(start.commandLine);
    if (!lockLine && ordinary) {
        startLoadingText();
        if (const auto status = ordinary(*connection, signals, start)) return *status;
    }
    return runNative(*connection, signals, start);
}

}  // namespace

int enterModule(const WaylandStart* start, OrdinaryRun ordinary) noexcept {
    try {
        return run(*start, ordinary);
    } catch (const std::exception& e) {
        // Only before the program existed (the engine ends everything after): nothing was locked.
        std::fprintf(stderr, "karvelo98: the program could not start: %s\n", e.what());
    } catch (...) {
        std::fputs("karvelo98: the program could not start\n", stderr);
    }
    return 1;
}

}  // namespace forms::wayland
