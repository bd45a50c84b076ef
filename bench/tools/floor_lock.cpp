// The least a screen lock can do on X: open the display, map one override-redirect window
// over the whole screen and take the keyboard. The time it takes is the floor that the
// lockers are measured against. It then sleeps in the event queue until it is killed.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "floor_lock: cannot open the display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(display, screen);
    const Window cover = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(display, cover);
    // The server handles requests in order, so the window is viewable when the grab arrives;
    // another client holding the keyboard only makes us try again.
    const timespec oneMs{0, 1000000};
    while (XGrabKeyboard(display, cover, True, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        nanosleep(&oneMs, nullptr);
    XFlush(display);
    for (XEvent event;;) XNextEvent(display, &event);
}
