/*
 * Interns the backend's window-manager atoms in a single request, and provides helpers that read
 * 32-bit list properties, detect an EWMH window manager, toggle a _NET_WM_STATE flag and walk up
 * the window tree. longProperty underlies both atomList and windowManagerRunning, and
 * setWmStateFlag builds on atomList. An Atoms has to be constructed first, since the other helpers
 * take their atom values from its fields.
 */
#include "forms/x11/atoms.h"

#include "forms/x11/shared/xlib.h"
#include "forms/x11/shared/window_tree.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace forms::x11 {

Atoms::Atoms(Display* d) {
    // All in one round trip: start-up waits for every reply, one at a time otherwise.
    struct Entry {
        const char* name;
        // A pointer to member lets a single table say which field each interned name goes into.
        Atom Atoms::*member;
    };
    static constexpr Entry kEntries[] = {
        {"_NET_WM_STATE", &Atoms::wmState},
        {"_NET_WM_STATE_ABOVE", &Atoms::stateAbove},
        {"_NET_WM_STATE_SKIP_TASKBAR", &Atoms::stateSkipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &Atoms::stateSkipPager},
        {"_NET_WM_WINDOW_TYPE", &Atoms::windowType},
        {"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::typeDock},
        {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::typeUtility},
        {"_NET_SUPPORTING_WM_CHECK", &Atoms::supportingWmCheck},
        {"_MOTIF_WM_HINTS", &Atoms::motifHints},
        {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow},
    };
    constexpr int kCount = static_cast<int>(std::size(kEntries));
    char* names[kCount];
    // Zero-filled, so any slot the call leaves unwritten stores 0, the same as the fields'
    // defaults.
    Atom found[kCount] = {};
    // Xlib's prototype takes char**; it does not write through them.
    for (int i = 0; i < kCount; ++i) names[i] = const_cast<char*>(kEntries[i].name);
    // With only_if_exists False, the server creates any of these names it does not yet know.
    XInternAtoms(d, names, kCount, False, found);
    // Each result is stored through its entry's member pointer, in table order.
    for (int i = 0; i < kCount; ++i) this->*kEntries[i].member = found[i];
}

namespace {
// Asks for at most 64 32-bit items, so a longer property is cut to its first 64. A missing
// property, a type mismatch, another format or a failed request all give an empty vector.
std::vector<unsigned long> longProperty(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = kXNone;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, property, 0, 64, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        // Xlib hands 32-bit items back as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + count);
    }
    // Freed whenever Xlib returned a buffer, even one rejected for its format.
    if (data) XFree(data);
    return out;
}
}  // namespace

std::vector<Atom> atomList(Display* d, Window w, Atom property) {
    std::vector<Atom> out;
    for (unsigned long v : longProperty(d, w, property, XA_ATOM)) out.push_back(static_cast<Atom>(v));
    return out;
}

// The root's check property must name exactly one window, and that window's own check property
// must name itself. A stale id left by a manager that has exited fails the second read.
bool windowManagerRunning(Display* d, const Atoms& atoms) {
    const Window root = DefaultRootWindow(d);
    const auto check = longProperty(d, root, atoms.supportingWmCheck, XA_WINDOW);
    if (check.size() != 1) return false;
    const auto echo = longProperty(d, static_cast<Window>(check[0]), atoms.supportingWmCheck, XA_WINDOW);
    return echo.size() == 1 && echo[0] == check[0];
}

// The property is rewritten whole first, so a window not yet managed starts with it. The client
// message then asks a running manager to make the same change.
void setWmStateFlag(Display* d, const Atoms& atoms, Window w, Atom flag, bool on) {
    std::vector<Atom> state = atomList(d, w, atoms.wmState);
    const bool had = std::find(state.begin(), state.end(), flag) != state.end();
    if (on && !had) state.push_back(flag);
    // Remove-erase drops every copy of the flag, duplicates included.
    if (!on && had) state.erase(std::remove(state.begin(), state.end(), flag), state.end());
    XChangeProperty(d, w, atoms.wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms.wmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = static_cast<long>(flag);
    // data.l[2], the optional second property, stays 0 from the value-initialised event.
    e.xclient.data.l[3] = 1;  // from an application
    // Sent to the root with both substructure masks, so a manager that redirects the root receives
    // the request.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

// Climbs parent links and returns the window whose parent is `below`. It also stops on a failed
// query, on reaching the root (parent 0), or after 16 steps, returning the last window it reached.
Window ancestorBelow(Display* d, Window w, Window below) {
    Window current = w;
    for (int depth = 0; depth < 16; ++depth) {
        const WindowTree tree(d, current);
        if (!tree.ok()) return current;
        const Window parent = tree.parent();
        if (parent == below || parent == 0) return current;
        current = parent;
    }
    return current;
}

}  // namespace forms::x11
