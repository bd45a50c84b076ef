#include "forms/wayland/hybrid_run.h"

#include <FL/Fl.H>
#include "forms/x11/shared/xlib.h"

#include <string.h>

#include <string>

#include "forms/wayland/client/connection.h"
#include "forms/wayland/fltk_loop.h"
#include "forms/wayland/hybrid_backend.h"
#include "forms/wayland/program_run.h"
#include "forms/wayland/wayland_backend.h"
#include "forms/wayland/wayland_start.h"
#include "forms/x11/launch/signals.h"
#include "forms/x11/x11_backend.h"
#include "startup/program.h"

namespace forms::wayland {
namespace {

struct SignalContext {
    forms::x11::SignalPipe* signals;
    forms::x11::X11Backend* x11;
    karvelo::Program* program;
};

void onSignalPipe(FL_SOCKET, void* data) {
    auto* ctx = static_cast<SignalContext*>(data);
    const int signo = ctx->signals->drain();
    if (signo == 0) return;
    ctx->program->engine().guarded([ctx, signo] { ctx->program->endOnSignal(signo, sigabbrev_np(signo)); });
    // A popup menu runs its own loop; it must let go for the end to finish.
    ctx->x11->dismissMenus();
}

void onWritable(FL_SOCKET fd, void* data) {
    Fl::remove_fd(fd, FL_WRITE);
    bool more = false;
    static_cast<Connection*>(data)->flush(more);
    if (more) Fl::add_fd(fd, FL_WRITE, &onWritable, data);
}

}  // namespace

std::optional<int> runHybridIfXAnswers(Connection& connection, forms::x11::SignalPipe& signals,
                                       const WaylandStart& start) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;

    FltkLoop loop;
    WaylandBackend wayland(connection, loop);
    forms::x11::X11Backend x11(display);
    // On a Wayland session an X program takes nothing of the desktop (XWayland's panels,
    // pointer and keyboard are the compositor's to give): the session lock does the locking.
    x11.desktop().leaveDesktopAlone();
    HybridBackend backend(x11, wayland);
    karvelo::Program program(backend, std::string(start.commandLine));
    x11.attach(program.engine());
    wayland.attach(program.engine());
    loop.watch(connection.fd(), [&] { wayland.onReadable(); });
    // The lock follows the forms first, then the X windows: a ready window comes up once the
    // session is given back, a lock screen's lock before the window it replaces goes.
    x11.beforeSync = [&] {
        bool wantsWrite = false;
        if (wayland.beforeWait(wantsWrite) && wantsWrite)
            Fl::add_fd(connection.fd(), FL_WRITE, &onWritable, &connection);
    };
    // A refused lock is said where the person sees it as well.
    wayland.showRefusal = [&](const std::string& text) { x11.messageBox(program.engine().title(), text); };
    GuardFollow guard(start.guardFd, program, wayland, loop);
    wayland.synced = [&guard] { guard.follow(); };
    SignalContext ctx{&signals, &x11, &program};
    Fl::add_fd(signals.fd(), FL_READ, onSignalPipe, &ctx);

    startProgram(program, start);
    x11.run();
    program.engine().guarded([&] { wayland.giveBack(); });
    guard.ended(program.engine().endedByFault() || program.engine().leftLock() || wayland.droppedUnderLock());
    wayland.synced = nullptr;
    x11.beforeSync = nullptr;
    Fl::remove_fd(signals.fd());
    loop.unwatch(connection.fd());
    return wayland.exitStatus().value_or(program.exitStatus());
}

}  // namespace forms::wayland
