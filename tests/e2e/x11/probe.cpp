// Questions the end-to-end suites ask the X server as another client would:
//   grab-keyboard     exit 0 if this client can grab the keyboard (released at once), 1 if another holds it
//   mapped WINDOW     exit 0 if the window is mapped, 1 if not
//   above A B         exit 0 if A's top-level window is stacked above B's, 1 if not
//   focus-in WINDOW   exit 0 if the keyboard focus is on WINDOW's top-level window, 1 if not
//   take-focus WINDOW gives WINDOW the keyboard focus, as another program would
//   hold-keyboard     grabs the keyboard, prints "held" and keeps it until killed
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

Window topLevel(Display* d, Window w) {
    const Window root = DefaultRootWindow(d);
    for (int depth = 0; depth < 16 && w != root; ++depth) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) return w;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return w;
}

Window arg(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s grab-keyboard|mapped W|above A B|focus-in W|take-focus W\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    XSetErrorHandler(ignoreErrors);
    const char* what = argv[1];
    if (std::strcmp(what, "grab-keyboard") == 0) {
        const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XUngrabKeyboard(d, CurrentTime);
        XSync(d, False);
        std::printf("%s\n", status == GrabSuccess ? "grabbed" : status == AlreadyGrabbed ? "already-grabbed" : "other");
        return status == GrabSuccess ? 0 : 1;
    }
    if (std::strcmp(what, "hold-keyboard") == 0) {
        if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
            return 1;
        XSync(d, False);
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    if (std::strcmp(what, "mapped") == 0 && argc == 3) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, arg(argv[2]), &a)) return 2;
        return a.map_state != IsUnmapped ? 0 : 1;
    }
    if (std::strcmp(what, "above") == 0 && argc == 4) {
        const Window a = topLevel(d, arg(argv[2])), b = topLevel(d, arg(argv[3]));
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n)) return 2;
        const std::vector<Window> stack(children, children + n);
        if (children) XFree(children);
        int ia = -1, ib = -1;
        for (int i = 0; i < static_cast<int>(stack.size()); ++i) {
            if (stack[static_cast<std::size_t>(i)] == a) ia = i;
            if (stack[static_cast<std::size_t>(i)] == b) ib = i;
        }
        return ia >= 0 && ib >= 0 && ia > ib ? 0 : 1;
    }
    if (std::strcmp(what, "focus-in") == 0 && argc == 3) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus == None || focus == PointerRoot) return 1;
        return topLevel(d, focus) == topLevel(d, arg(argv[2])) ? 0 : 1;
    }
    if (std::strcmp(what, "take-focus") == 0 && argc == 3) {
        XSetInputFocus(d, arg(argv[2]), RevertToParent, CurrentTime);
        XSync(d, False);
        return 0;
    }
    std::fprintf(stderr, "unknown question\n");
    return 2;
}
