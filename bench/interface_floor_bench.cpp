// 9999 calls through the user32 interface to a ShowCursor that does nothing, every call kept
// a call: what the primitives' loop costs on this machine when the compiler cannot see which
// implementation it reaches. A program of its own, so that this second implementation of the
// interface does not change what the compiler makes of the pointer-move benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lockdown/user32.h"

namespace {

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
        // Hidden from the optimiser: every call stays a call.
        benchmark::DoNotOptimize(api);
        for (std::int16_t i = 1; i <= 9999; ++i) api->ShowCursor(-1);
    }
}
BENCHMARK(BM_Floor9999EmptyInterfaceCalls)->Iterations(20000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
