/*
 * Finds dock windows by descending from the root. isDock reads each window's _NET_WM_WINDOW_TYPE
 * list through atomList, and search stops at a dock or otherwise recurses until kMaxDepth levels
 * are checked. findPanels collects the results; isMapped separately reads one window's map state.
 */
#include "forms/x11/desktop/panels.h"
#include "forms/x11/shared/window_tree.h"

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
    const WindowTree tree(d, parent);
    for (const Window child : tree) {
        // A dock's own subtree is not searched.
        if (isDock(d, atoms, child)) {
            found.push_back(child);
        } else if (depth + 1 < kMaxDepth) {
            search(d, atoms, child, depth + 1, found);
        }
    }
}
}  // namespace

std::vector<Window> findPanels(Display* d, const Atoms& atoms) {
    std::vector<Window> found;
    search(d, atoms, DefaultRootWindow(d), 0, found);
    return found;
}

bool isMapped(Display* d, Window w) {
    XWindowAttributes attrs{};
    // A window whose attributes cannot be read counts as unmapped.
    if (!XGetWindowAttributes(d, w, &attrs)) return false;
    return attrs.map_state != IsUnmapped;
}

}  // namespace forms::x11
