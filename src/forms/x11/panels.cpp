/*
 * Finds dock-type windows by walking the window tree from the default root, deep enough to reach
 * clients inside window manager frames. A dock's own children are not searched.
 */
#include "forms/x11/panels.h"

#include <algorithm>

namespace forms::x11 {
namespace {
// Frames of common window managers nest a client one or two levels deep; more is no panel.
constexpr int kMaxDepth = 4;

bool isDock(Display* d, const Atoms& atoms, Window w) {
    const auto types = atomList(d, w, atoms.windowType);
    return std::find(types.begin(), types.end(), atoms.typeDock) != types.end();
}

void search(Display* d, const Atoms& atoms, Window parent, int depth, std::vector<Window>& found) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &rootReturn, &parentReturn, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
        if (isDock(d, atoms, children[i])) {
            found.push_back(children[i]);
        } else if (depth + 1 < kMaxDepth) {
            search(d, atoms, children[i], depth + 1, found);
        }
    }
    if (children) XFree(children);
}
}  // namespace

std::vector<Window> findPanels(Display* d, const Atoms& atoms) {
    std::vector<Window> found;
    search(d, atoms, DefaultRootWindow(d), 0, found);
    return found;
}

bool isMapped(Display* d, Window w) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, w, &attrs)) return false;
    // A mapped but unviewable window counts as mapped; a failed attribute query counts as not
    // mapped.
    return attrs.map_state != IsUnmapped;
}

}  // namespace forms::x11
