// Questions about the display, answered by the exit status (0 yes, 1 no) or one printed line.
#include <X11/Xlib.h>

#include <string>

#include "lock_state.h"
#include "modes.h"
#include "probe.h"

namespace xprobe {
namespace {

// A lock window is a plain cover holding the form's window: named by the form inside it.
std::string formName(Display* display, Window window) {
    // The window's own instance name comes first. Failing that, it takes the first named child in
    // XQueryTree order, looking one level down only.
    std::string name = instanceName(display, window);
    if (name != "-") return name;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    // If the query fails, the list stays null and the name stays "-".
    if (XQueryTree(display, window, &root, &parent, &list, &n))
        for (unsigned int i = 0; i < n && name == "-"; ++i) name = instanceName(display, list[i]);
    if (list) XFree(list);
    return name;
}

// where: the layer's name to say of each window, or null.
void addCovers(Display* display, Window parent, Window overlay, const XWindowAttributes& rootAttrs, bool clients,
               const char* where, std::string& out) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    // A parent that has vanished adds nothing.
    if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &n)) return;
    // XQueryTree lists children bottom to top, so the lines come out bottom to top, as the usage
    // text says.
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a{};
        // A child destroyed since the query fails here and is skipped.
        if (!XGetWindowAttributes(display, children[i], &a)) continue;
        // InputOnly windows are skipped, and so are windows that are unmapped or have an unmapped
        // ancestor.
        if (a.c_class != InputOutput || a.map_state != IsViewable) continue;
        // The overlay's children are listed where the overlay stands in the stack. Passing 0 as
        // the overlay keeps the nested call from recursing into it again.
        if (children[i] == overlay) {
            addCovers(display, overlay, 0, rootAttrs, clients, where ? "overlay" : nullptr, out);
            continue;
        }
        // The window covers the root only if its corner is at or beyond the root's origin and its
        // far edges reach the root's size. With a 1920x1080 root, a window at -1,-1 sized
        // 1922x1082 passes, but one at 0,0 sized 1920x1079 does not. The border width is not
        // added.
        if (a.x > 0 || a.y > 0 || a.x + a.width < rootAttrs.width || a.y + a.height < rootAttrs.height) continue;
        out += formName(display, children[i]);
        // Which connection made it: the bits of a resource id above a client's own 21.
        if (clients) out += " client=" + std::to_string(children[i] >> 21);
        if (where) out += std::string(" in=") + where;
        out += '\n';
    }
    if (children) XFree(children);
}

}  // namespace

int modeCovers(Display* display, Args& args) {
    const bool clients = takeFlag(args, "--clients");
    const bool where = takeFlag(args, "--where");
    const Window root = DefaultRootWindow(display);
    XWindowAttributes rootAttrs{};
    // The root's size is the reference for what counts as covering.
    XGetWindowAttributes(display, root, &rootAttrs);
    // Grabbing the server holds off other clients, so the stacking cannot change during the many
    // requests of the walk. There is no return between the grab and the ungrab. XSync makes sure
    // the server has processed the ungrab before the output is printed.
    XGrabServer(display);
    std::string out;
    const Window overlay = overlayWindow(display, DefaultScreen(display));
    addCovers(display, root, overlay, rootAttrs, clients, where ? "root" : nullptr, out);
    // The root does not list the overlay; what it holds is above all of the root's children.
    if (overlay) addCovers(display, overlay, 0, rootAttrs, clients, where ? "overlay" : nullptr, out);
    XUngrabServer(display);
    XSync(display, False);
    std::fputs(out.c_str(), stdout);
    return 0;
}

// Each maps a yes/no check onto exit status 0 or 1.
int modeLocked(Display* display, Args&) { return screenLocked(display) ? 0 : 1; }
int modeCovered(Display* display, Args&) { return screenCovered(display) ? 0 : 1; }
int modeKeyboardFree(Display* display, Args&) { return keyboardGrabbable(display) ? 0 : 1; }
int modePointerFree(Display* display, Args&) { return pointerGrabbable(display) ? 0 : 1; }

int modeGrabProbe(Display* display, Args&) {
    // true means the grab failed, so another client holds the device.
    const bool keyboard = !keyboardGrabbable(display);
    const bool pointer = !pointerGrabbable(display);
    say("keyboard=%s pointer=%s", keyboard ? "held" : "free", pointer ? "held" : "free");
    return 0;
}

int modeMapped(Display* display, Args& args) {
    if (args.size() != 1) throw UsageError{"mapped WINDOW"};
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, windowArg(args[0]), &a)) return 2;
    // IsUnviewable, meaning mapped under an unmapped ancestor, counts as mapped. A bad id makes
    // the attribute request fail, and the mode exits 2.
    return a.map_state != IsUnmapped ? 0 : 1;
}

int modeAbove(Display* display, Args& args) {
    if (args.size() != 2) throw UsageError{"above A B"};
    // Top-levels are compared, so any window inside either one stands for it.
    const Window a = topLevel(display, windowArg(args[0])), b = topLevel(display, windowArg(args[1]));
    // A window in the overlay is above every child of the root.
    const Window overlay = overlayWindow(display, DefaultScreen(display));
    // When both resolve to the overlay, the answer is 2, undecided. If only B is in the overlay,
    // it is not a root child, so the result below is 1.
    if (overlay && a == overlay) return b == overlay ? 2 : 0;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &r, &parent, &children, &n)) return 2;
    int ia = -1, ib = -1;
    for (unsigned int i = 0; i < n; ++i) {
        if (children[i] == a) ia = static_cast<int>(i);
        if (children[i] == b) ib = static_cast<int>(i);
    }
    if (children) XFree(children);
    // A higher index is higher in the stack: children {b, x, a} give ia=2 and ib=0, so 0. If
    // either is not a root child, the answer is 1.
    return ia >= 0 && ib >= 0 && ia > ib ? 0 : 1;
}

int modeFocusIn(Display* display, Args& args) {
    if (args.size() != 1) throw UsageError{"focus-in WINDOW"};
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // With no focus window, or the focus following the pointer, there is no window to compare.
    if (focus == None || focus == PointerRoot) return 1;
    return topLevel(display, focus) == topLevel(display, windowArg(args[0])) ? 0 : 1;
}

int modeTakeFocus(Display* display, Args& args) {
    if (args.size() != 1) throw UsageError{"take-focus WINDOW"};
    // With RevertToParent, the focus passes to the parent if the window becomes unviewable. XSync
    // waits until the server has handled the request before the process exits.
    XSetInputFocus(display, windowArg(args[0]), RevertToParent, CurrentTime);
    XSync(display, False);
    return 0;
}

int modeFind(Display* display, Args& args) {
    if (args.size() != 1) throw UsageError{"find NAME"};
    const Window found = findInstance(display, args[0]);
    if (!found) return 1;
    // The id is printed in hex, such as 0x2a00005, the form windowArg reads.
    say("0x%lx", found);
    return 0;
}

int modeLockWindows(Display* display, Args&) {
    for (Window w : lockWindows(display)) {
        XWindowAttributes a{};
        // If the window is gone by now, the request fails and the zeroed attributes are printed.
        XGetWindowAttributes(display, w, &a);
        say("0x%lx %s %dx%d+%d+%d", w, instanceName(display, w).c_str(), a.width, a.height, a.x, a.y);
    }
    return 0;
}

}  // namespace xprobe
