// Windows of other clients for the end-to-end suites, made with plain Xlib:
//   dock          a panel (_NET_WM_WINDOW_TYPE_DOCK) along the bottom of the screen
//   dock-framed   the same panel inside a frame window, as a reparenting window manager keeps it
//   popup         an override-redirect window, as a pop-up notification
//   normal        an ordinary top-level window
// Prints the window's id (the client window, not the frame) and runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s dock|dock-framed|popup|normal\n", argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);
    const unsigned long blue = 0x3050a0, white = WhitePixel(d, screen);

    const bool dock = std::strcmp(mode, "dock") == 0 || std::strcmp(mode, "dock-framed") == 0;
    const bool framed = std::strcmp(mode, "dock-framed") == 0;
    const bool popup = std::strcmp(mode, "popup") == 0;
    if (!dock && !popup && std::strcmp(mode, "normal") != 0) {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }

    int x = 0, y = height - 28, w = width, h = 28;
    if (popup) { x = width - 260; y = 10; w = 250; h = 80; }
    if (!dock && !popup) { x = 40; y = 40; w = 320; h = 200; }

    Window parent = root;
    if (framed) {
        parent = XCreateSimpleWindow(d, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0x202020);
        x = 0;
        y = 0;
    }
    XSetWindowAttributes attrs{};
    attrs.override_redirect = popup ? True : False;
    attrs.background_pixel = dock ? blue : white;
    const Window win = XCreateWindow(d, parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                     &attrs);
    XStoreName(d, win, dock ? "test-panel" : popup ? "test-popup" : "test-window");
    if (dock) {
        const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        const Atom dockType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(d, win, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dockType),
                        1);
    }
    XMapWindow(d, win);
    if (framed) XMapWindow(d, parent);
    XSync(d, False);
    std::printf("%lu\n", win);
    std::fflush(stdout);

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
    }
}
