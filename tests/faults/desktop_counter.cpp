// The pointer's display counter of the x11 user32 layer keeps counting past the end of an
// int: every pointer move over a dialog adds 9999, so a counter of int width would wrap to a
// large negative value, a hidden pointer, after about 215,000 moves. Runs on DISPLAY.
#include "forms/x11/shared/xlib.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "forms/x11/atoms.h"
#include "forms/x11/desktop/x11_desktop.h"

namespace {

int failures = 0;

void expect(bool ok, const char* what, std::int64_t counter, int reported) {
    if (ok) return;
    std::printf("FAIL: %s (counter %lld, reported %d)\n", what, static_cast<long long>(counter), reported);
    ++failures;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("cannot open the display\n");
        return 2;
    }
    forms::x11::Atoms atoms(display);
    forms::x11::InputGrabs grabs(display);
    forms::x11::X11Desktop desktop(display, atoms, grabs);

    const std::int64_t shows = std::int64_t{INT_MAX} + 2;
    int reported = 0;
    for (std::int64_t i = 0; i < shows; ++i) reported = desktop.ShowCursor(1);
    expect(desktop.cursorCounter() == shows, "shows past INT_MAX are all counted", desktop.cursorCounter(), reported);
    expect(reported == INT_MAX, "a counter beyond an int is reported as INT_MAX", desktop.cursorCounter(), reported);

    // As many hides bring it back exactly: the pointer is shown at 0 and hidden one below.
    for (std::int64_t i = 0; i < shows; ++i) reported = desktop.ShowCursor(0);
    expect(desktop.cursorCounter() == 0 && reported == 0, "as many hides bring the counter back to 0",
           desktop.cursorCounter(), reported);
    reported = desktop.ShowCursor(0);
    expect(reported == -1, "one more hide reports -1", desktop.cursorCounter(), reported);

    desktop.giveBack();
    XCloseDisplay(display);
    if (failures == 0) std::printf("counted %lld shows and as many hides\n", static_cast<long long>(shows));
    return failures == 0 ? 0 : 1;
}
