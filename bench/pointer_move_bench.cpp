// The cost of one pointer move over the options dialog. Its handler asks the user32 layer
// for 9999 pointer-shows; on x11 the display counter is kept in-process and the server is
// only called when the counter changes sign, so a move should cost microseconds. Runs on
// the display in DISPLAY (bench/run.sh gives it a fresh Xvfb).
//
// Built as the program is: the x11 backend and the program's own handlers, nothing else that
// implements the user32 interface, and the same link-time optimisation. What the compiler can
// make of the primitives' calls depends on that, so the figure is the program's.
#include "forms/x11/fltk_x.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "forms/x11/x11_backend.h"
#include "lockdown/lockdown.h"
#include "options/options_dialog.h"
#include "startup/program.h"

namespace {

struct Fixture {
    Display* display;
    std::unique_ptr<forms::x11::X11Backend> backend;
    std::unique_ptr<karvelo::Program> program;

    // Nullptr when there is no display to run on.
    static Fixture* get() {
        static Fixture* made = []() -> Fixture* {
            Display* display = XOpenDisplay(nullptr);
            if (!display) return nullptr;
            auto* f = new Fixture{display, {}, {}};
            f->backend = std::make_unique<forms::x11::X11Backend>(display);
            // An ordinary start: the options dialog is shown.
            f->program = std::make_unique<karvelo::Program>(*f->backend, "");
            f->backend->attach(f->program->engine());
            f->program->start();
            f->backend->sync();
            return f;
        }();
        return made;
    }

    // Every move raises the counter by 9999; bring it back near zero between runs so the
    // counter stays where the program would have it whatever the iteration count.
    void rewindCounter() {
        while (backend->desktop().cursorCounter() >= 9999) karvelo::Module1::CursorOff();
    }
};

constexpr benchmark::IterationCount kMovesPerRun = 20000;

void BM_PointerMoveOverOptionsDialog(benchmark::State& state) {
    Fixture* f = Fixture::get();
    if (!f) {
        state.SkipWithError("no X display");
        return;
    }
    f->rewindCounter();
    auto& dialog = forms::form<karvelo::Form2>();
    forms::Engine& engine = f->program->engine();
    for (auto _ : state) engine.userMouseMove(dialog, nullptr);
    XSync(f->display, False);
}
BENCHMARK(BM_PointerMoveOverOptionsDialog)->Iterations(kMovesPerRun)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// A lock screen's load hides the pointer and a move over a dialog shows it again: each of
// the two calls crosses zero once, so this is the cost with the server asked every time.
void BM_PointerHideThenShow(benchmark::State& state) {
    Fixture* f = Fixture::get();
    if (!f) {
        state.SkipWithError("no X display");
        return;
    }
    f->rewindCounter();
    for (auto _ : state) {
        karvelo::Module1::CursorOff();
        karvelo::Module1::CursorOn();
    }
    XSync(f->display, False);
}
BENCHMARK(BM_PointerHideThenShow)->Iterations(kMovesPerRun)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
