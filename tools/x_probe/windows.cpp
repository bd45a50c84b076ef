// Windows of other programs that a lock meets on a desktop: panels, pop-ups, ordinary windows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

#include "modes.h"
#include "probe.h"

namespace xprobe {
namespace {

void setType(Display* display, Window window, const char* type) {
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom value = XInternAtom(display, type, False);
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

Window makePanel(Display* display) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0x3050a0;
    const Window panel = XCreateWindow(display, RootWindow(display, screen), 0, height - 28,
                                       static_cast<unsigned>(width), 28, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel, &attrs);
    XStoreName(display, panel, "test-panel");
    setType(display, panel, "_NET_WM_WINDOW_TYPE_DOCK");
    XMapWindow(display, panel);
    return panel;
}

}  // namespace

// window dock|dock-framed|popup|normal: prints the (client) window's id, runs until killed.
int modeWindow(Display* d, Args& args) {
    const std::string kind = args.size() == 1 ? args[0] : "";
    const bool dock = kind == "dock" || kind == "dock-framed";
    const bool framed = kind == "dock-framed";
    const bool popup = kind == "popup";
    if (!dock && !popup && kind != "normal") throw UsageError{"window dock|dock-framed|popup|normal"};
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);

    int x = 0, y = height - 28, w = width, h = 28;
    if (popup) {
        x = width - 260;
        y = 10;
        w = 250;
        h = 80;
    }
    if (!dock && !popup) {
        x = 40;
        y = 40;
        w = 320;
        h = 200;
    }
    // The frame a reparenting window manager would put round the panel.
    Window parent = root;
    if (framed) {
        parent = XCreateSimpleWindow(d, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0x202020);
        x = 0;
        y = 0;
    }
    XSetWindowAttributes attrs{};
    attrs.override_redirect = popup ? True : False;
    attrs.background_pixel = dock ? 0x3050a0 : WhitePixel(d, screen);
    const Window win = XCreateWindow(d, parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                     &attrs);
    XStoreName(d, win, dock ? "test-panel" : popup ? "test-popup" : "test-window");
    if (dock) setType(d, win, "_NET_WM_WINDOW_TYPE_DOCK");
    XMapWindow(d, win);
    if (framed) XMapWindow(d, parent);
    XSync(d, False);
    say("%lu", win);
    serveForever(d);
}

// panel: a desktop panel along the bottom; prints its id (0x...), runs until killed.
int modePanel(Display* display, Args&) {
    const Window w = makePanel(display);
    XSync(display, False);
    say("0x%lx", w);
    serveForever(display);
}

// panel-churn: panels that live from nothing to a few milliseconds, without pause: some
// vanish between the lock finding them and hiding them, or between hiding and showing them
// again. Says "churning" once going.
int modePanelChurn(Display* display, Args&) {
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
            say("churning");
            announced = true;
        }
    }
}

}  // namespace xprobe
