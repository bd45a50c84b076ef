// The program on a real X display, in the program module: the x11 backend, the Program on
// it, and termination signals as events of the loop. The launcher has opened the display
// and, when a lock was asked for, covered the screen.
#include <FL/Fl.H>
#include "forms/x11/xlib.h"

#include <string>

#include "forms/x11/early_cover.h"
#include "forms/x11/program_module.h"
#include "forms/x11/signals.h"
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
    if (!ctx->signals->drain()) return;
    ctx->program->endFromOutside();
    // A popup menu runs its own loop; it must let go for the end to finish.
    ctx->backend->dismissMenus();
}

}  // namespace

extern "C" int karvelo98_run_program(const forms::x11::ProgramStart* start) {
    forms::x11::X11Backend backend(start->display);
    backend.adoptEarlyCover(start->earlyCover);
    karvelo::Program program(backend, std::string(start->commandLine));
    backend.attach(program.engine());
    SignalContext ctx{start->signals, &backend, &program};
    Fl::add_fd(start->signals->fd(), FL_READ, onSignalPipe, &ctx);

    program.start();
    backend.run();
    Fl::remove_fd(start->signals->fd());
    return 0;
}
