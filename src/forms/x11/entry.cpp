// The program on a real X display: the x11 backend, the Program on it, termination signals
// as events of the loop, and the auto-start password kept off the visible command line.
#include <FL/Fl.H>
#include "forms/x11/xlib.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "forms/x11/command_line.h"
#include "forms/x11/early_cover.h"
#include "forms/x11/signals.h"
#include "forms/x11/x11_backend.h"
#include "startup/platform_main.h"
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

int karvelo::platformMain(int argc, char** argv) {
    const std::string commandLine = forms::x11::joinArguments(argc, argv);
    forms::x11::blankAutoStartPassword(argc, argv);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "karvelo98: cannot open the X display%s%s%s\n", name ? " \"" : " (DISPLAY is not set)",
                     name ? name : "", name ? "\"" : "");
        return 1;
    }

    // Before anything can lock: a signal from now on ends the program the orderly way.
    forms::x11::SignalPipe signals;
    // A lock asked for on the command line covers the screen now, before the toolkit and the
    // forms are set up; the backend hands over to the handlers' own windows at its first sync.
    std::unique_ptr<forms::x11::EarlyCover> earlyCover;
    if (forms::x11::autoStartLocks(commandLine)) earlyCover = std::make_unique<forms::x11::EarlyCover>(display);
    forms::x11::X11Backend backend(display);
    backend.adoptEarlyCover(std::move(earlyCover));
    karvelo::Program program(backend, commandLine);
    backend.attach(program.engine());
    SignalContext ctx{&signals, &backend, &program};
    Fl::add_fd(signals.fd(), FL_READ, onSignalPipe, &ctx);

    program.start();
    backend.run();
    Fl::remove_fd(signals.fd());
    return 0;
}
