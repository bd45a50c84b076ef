// A second X client for the fault tests: it makes trouble for the lock and asks the server
// what any other program would see.
//
//   hold-keyboard         grabs the keyboard, prints "held", keeps it until killed
//   hold-pointer          grabs the pointer, prints "held", keeps it until killed
//   panel                 maps a desktop panel (_NET_WM_WINDOW_TYPE_DOCK), prints its id, runs until killed
//   panel-churn           maps and destroys panels without pause until killed; prints "churning" once going
//   locked                exit 0 if the screen is covered and the keyboard cannot be grabbed
//   covered               exit 0 if a viewable full-screen window is on top of everything
//   keyboard-free         exit 0 if this client can grab the keyboard (let go at once)
//   pointer-free          exit 0 if this client can grab the pointer (let go at once)
//   covers                prints a line for each viewable window covering the whole screen,
//                         bottom to top: its WM_CLASS instance name, or "-" without one
//   mapped WINDOW         exit 0 if the window is mapped
//   watch-cover SECONDS   waits (up to SECONDS) for the screen to be covered, then checks every
//                         quarter millisecond until SECONDS have passed; exit 1 the moment the
//                         desktop shows
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_lock_state.h"

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void sleepUs(long us) {
    const timespec t{us / 1000000, (us % 1000000) * 1000L};
    nanosleep(&t, nullptr);
}
void sleepMs(long ms) { sleepUs(ms * 1000); }

[[noreturn]] void waitForever(Display* display) {
    for (XEvent event;;) XNextEvent(display, &event);
}

Window makePanel(Display* display) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0x3050a0;
    const Window panel = XCreateWindow(display, RootWindow(display, screen), 0, height - 28,
                                       static_cast<unsigned>(width), 28, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel, &attrs);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock),
                    1);
    XMapWindow(display, panel);
    return panel;
}

int holdKeyboard(Display* display) {
    while (XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
           GrabSuccess)
        sleepMs(5);
    XSync(display, False);
    std::printf("held\n");
    std::fflush(stdout);
    waitForever(display);
}

int holdPointer(Display* display) {
    const Window root = DefaultRootWindow(display);
    while (XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) !=
           GrabSuccess)
        sleepMs(5);
    XSync(display, False);
    std::printf("held\n");
    std::fflush(stdout);
    waitForever(display);
}

bool pointerFree(Display* display) {
    const Window root = DefaultRootWindow(display);
    if (XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) !=
        GrabSuccess)
        return false;
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return true;
}

// Viewable InputOutput children of the root that span the whole screen, read under a server
// grab so that a window replaced mid-read is not counted twice or missed.
int listCovers(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XGrabServer(display);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    std::string out;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display, children[i], &a)) continue;
            if (a.c_class != InputOutput || a.map_state != IsViewable || a.x > 0 || a.y > 0 ||
                a.x + a.width < width || a.y + a.height < height)
                continue;
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                out += hint.res_name ? hint.res_name : "-";
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            } else {
                out += "-";
            }
            out += '\n';
        }
    }
    if (children) XFree(children);
    XUngrabServer(display);
    XSync(display, False);
    std::fputs(out.c_str(), stdout);
    return 0;
}

int panel(Display* display) {
    const Window w = makePanel(display);
    XSync(display, False);
    std::printf("0x%lx\n", w);
    std::fflush(stdout);
    waitForever(display);
}

int panelChurn(Display* display) {
    // Windows that live from nothing to a few milliseconds: some vanish between the lock
    // finding them and hiding them, or between hiding them and showing them again.
    unsigned seed = static_cast<unsigned>(getpid());
    bool announced = false;
    for (;;) {
        const Window w = makePanel(display);
        XFlush(display);
        const long lifeMs = static_cast<long>(rand_r(&seed) % 4);
        if (lifeMs) sleepMs(lifeMs);
        XDestroyWindow(display, w);
        XSync(display, False);
        if (!announced) {
            std::printf("churning\n");
            std::fflush(stdout);
            announced = true;
        }
    }
}

int watchCover(Display* display, double seconds) {
    const double start = nowMs(), end = start + seconds * 1000;
    while (!xprobe::screenCovered(display)) {
        if (nowMs() > end) {
            std::printf("never covered\n");
            return 1;
        }
        sleepMs(2);
    }
    const double coveredAt = nowMs();
    long checks = 0;
    while (nowMs() < end) {
        if (!xprobe::screenCovered(display)) {
            std::printf("the desktop showed %.0f ms after the cover came up\n", nowMs() - coveredAt);
            return 1;
        }
        ++checks;
        // A window replaced by another may leave a gap of a millisecond or two: look often.
        sleepUs(250);
    }
    std::printf("covered %.0f ms after start, held for %ld checks\n", coveredAt - start, checks);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s hold-keyboard|hold-pointer|panel|panel-churn|locked|covered|keyboard-free|pointer-free|covers|"
                     "mapped W|watch-cover S\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    xprobe::ignoreVanishedWindows();
    const std::string what = argv[1];
    if (what == "hold-keyboard") return holdKeyboard(display);
    if (what == "hold-pointer") return holdPointer(display);
    if (what == "pointer-free") return pointerFree(display) ? 0 : 1;
    if (what == "covers") return listCovers(display);
    if (what == "panel") return panel(display);
    if (what == "panel-churn") return panelChurn(display);
    if (what == "locked") return xprobe::screenLocked(display) ? 0 : 1;
    if (what == "covered") return xprobe::screenCovered(display) ? 0 : 1;
    if (what == "keyboard-free") return xprobe::keyboardGrabbable(display) ? 0 : 1;
    if (what == "mapped" && argc == 3) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), &a)) return 2;
        return a.map_state != IsUnmapped ? 0 : 1;
    }
    if (what == "watch-cover" && argc == 3) return watchCover(display, std::atof(argv[2]));
    std::fprintf(stderr, "unknown question %s\n", what.c_str());
    return 2;
}
