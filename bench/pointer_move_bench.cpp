// The cost of one pointer move over the options dialog. Its handler asks the user32 layer
// for 9999 pointer-shows; on x11 the display counter is kept in-process and the server is
// only called when the counter changes sign, so a move should cost microseconds. Runs on
// the display in DISPLAY (bench/run.sh gives it a fresh Xvfb).
#include "forms/x11/xlib.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "forms/headless/headless_backend.h"
#include "forms/x11/atoms.h"
#include "forms/x11/x11_desktop.h"
#include "lockdown/lockdown.h"
#include "options/options_dialog.h"
#include "startup/program.h"

namespace {

// The headless backend's windows and clock with the desktop of a real X display: the
// handlers run as in the program, and the user32 layer they reach is the x11 one.
class X11DesktopBackend : public forms::headless::HeadlessBackend {
public:
    explicit X11DesktopBackend(forms::x11::X11Desktop& desktop) : desktop_(desktop) {}
    user32::User32& user32() override { return desktop_; }

private:
    forms::x11::X11Desktop& desktop_;
};

struct Fixture {
    Display* display;
    std::unique_ptr<forms::x11::Atoms> atoms;
    std::unique_ptr<forms::x11::X11Desktop> desktop;
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<karvelo::Program> program;

    // Nullptr when there is no display to run on.
    static Fixture* get() {
        static Fixture* made = [] () -> Fixture* {
            Display* display = XOpenDisplay(nullptr);
            if (!display) return nullptr;
            auto* f = new Fixture{display, {}, {}, {}, {}};
            f->atoms = std::make_unique<forms::x11::Atoms>(display);
            f->desktop = std::make_unique<forms::x11::X11Desktop>(display, *f->atoms);
            f->backend = std::make_unique<X11DesktopBackend>(*f->desktop);
            // An ordinary start: the options dialog is shown.
            f->program = std::make_unique<karvelo::Program>(*f->backend, "");
            f->program->start();
            return f;
        }();
        return made;
    }

    // Every move raises the counter by 9999; bring it back near zero between runs so the
    // counter stays far from the end of its range whatever the iteration count.
    void rewindCounter() {
        while (desktop->cursorCounter() >= 9999) karvelo::Module1::CursorOff();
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

// The floor under the first figure on this machine: 9999 calls through the user32 interface
// to a ShowCursor that does nothing. The primitives make their calls one by one through that
// interface, so no user32 layer can be cheaper than this.
class NothingDesktop : public user32::User32 {
public:
    int ShowCursor(user32::Bool) override { return 0; }
    user32::Bool SetCursorPos(int, int) override { return 0; }
    user32::Hwnd FindWindowA(const char*, const char*) override { return 0; }
    user32::Bool SetWindowPos(user32::Hwnd, user32::Hwnd, int, int, int, int, user32::Uint) override { return 0; }
    user32::Bool SystemParametersInfoA(user32::Uint, user32::Uint, void*, user32::Uint) override { return 0; }
};

void BM_Floor9999EmptyInterfaceCalls(benchmark::State& state) {
    NothingDesktop nothing;
    user32::User32* api = &nothing;
    for (auto _ : state) {
        // Hidden from the optimiser, as the program's backend is: every call stays a call.
        benchmark::DoNotOptimize(api);
        for (std::int16_t i = 1; i <= 9999; ++i) api->ShowCursor(-1);
    }
}
BENCHMARK(BM_Floor9999EmptyInterfaceCalls)->Iterations(kMovesPerRun)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
