// The program on a real X display, in the program module: the x11 backend, the Program on
// it, and termination signals as events of the loop. The launcher has opened the display
// and, when a lock was asked for, covered the screen.
#include <FL/Fl.H>
#include "forms/x11/xlib.h"

#include <string>

#include "forms/x11/early_cover.h"
#include "forms/x11/guard_link.h"
#include "forms/x11/program_module.h"
#include "forms/x11/resume_record.h"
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

    // The lock guard follows the lock state, and ends with the program only on an ordinary end.
    forms::x11::GuardLink guard(start->display, start->guardSocket, start->guardPid);
    guard.onReleased = [&backend] { backend.retakeInput(); };
    backend.afterSync = [&guard, &program, &backend] {
        auto fields = program.lockSnapshot();
        if (!fields) return guard.follow(std::nullopt);
        guard.follow(forms::x11::LockState{fields->mode.front(), std::move(fields->password),
                                           std::move(fields->marquee), backend.lockWindows()});
    };
    backend.beforeGiveBack = [&guard, &program] {
        if (!program.engine().endedByFault()) guard.endingOrdinarily();
    };

    if (const forms::x11::ResumeRecord* resume = start->resume) {
        program.startResumed({std::string(resume->password, resume->passwordLength),
                              std::string(resume->marquee, resume->marqueeLength), std::string(1, resume->mode)});
    } else {
        program.start();
    }
    backend.run();
    Fl::remove_fd(start->signals->fd());
    backend.afterSync = nullptr;
    return 0;
}
