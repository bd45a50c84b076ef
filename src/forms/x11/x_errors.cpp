// The program module's X error policy: errors on windows and requests whose target may
// legitimately be gone (another program's window, one of ours being torn down, a grab or focus
// on a window not yet mapped) are dropped; anything else is said on stderr and the program goes
// on (Xlib's own handler would end it with the screen half covered).
#include "forms/x11/x_errors.h"

#include "forms/x11/shared/xlib.h"

#include <cstdio>

namespace forms::x11 {

namespace {
int onXError(Display* d, XErrorEvent* e) {
    switch (e->error_code) {
        case BadWindow:
        case BadMatch:
        case BadDrawable:
            return 0;
        default:
            break;
    }
    // Requests whose target may legitimately be gone or not yet mapped.
    switch (e->request_code) {
        case X_SetInputFocus:
        case X_GrabKeyboard:
        case X_GrabPointer:
        case X_ChangeSaveSet:
        case X_KillClient:  // another program's window that went before its client was cut off
            return 0;
        default:
            break;
    }
    char text[160] = {0};
    XGetErrorText(d, e->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "karvelo98: X error %s (request %d)\n", text, static_cast<int>(e->request_code));
    return 0;
}
}  // namespace

void installErrorHandler() {
    XSetErrorHandler(onXError);
}

}  // namespace forms::x11
