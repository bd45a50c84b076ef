/*
 * Raises the given windows back to the top of a parent's children when another client's viewable
 * window sits above the lowest of them. restack reads the children bottom to top and maps each of
 * our windows to its ancestor directly under the parent. It finds the lowest keepAbove position
 * and collects what lies above it that is not ours. covering_ and deferred_ keep that outcome
 * until the next call.
 */
#include "forms/x11/lock/stacking.h"

#include <algorithm>

#include "forms/x11/atoms.h"
#include "forms/x11/shared/window_tree.h"

namespace forms::x11 {
bool Stacking::restack(Window parent, const std::vector<Window>& keepAbove, const std::vector<Window>& ours) {
    deferred_ = false;
    covering_.clear();
    if (keepAbove.empty()) return false;
    const WindowTree tree(display_, parent);
    if (!tree.ok()) return false;
    const std::vector<Window> stack(tree.begin(), tree.end());  // bottom to top

    // A window that is a child of the parent is its own ancestor there: no request needed.
    const auto childOfParent = [&](Window w) {
        return std::find(stack.begin(), stack.end(), w) != stack.end() ? w : ancestorBelow(display_, w, parent);
    };
    std::vector<Window> ourTops;
    for (Window w : ours) ourTops.push_back(childOfParent(w));
    // lowest stays at stack.size() when no keepAbove window is found, so the loop below collects
    // nothing and nothing is raised.
    std::size_t lowest = stack.size();
    for (Window w : keepAbove) {
        const auto at = std::find(stack.begin(), stack.end(), childOfParent(w));
        if (at != stack.end()) lowest = std::min(lowest, static_cast<std::size_t>(at - stack.begin()));
    }
    for (std::size_t i = lowest + 1; i < stack.size(); ++i) {
        if (std::find(ourTops.begin(), ourTops.end(), stack[i]) != ourTops.end()) continue;
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(display_, stack[i], &attrs) && attrs.map_state == IsViewable)
            covering_.push_back(stack[i]);
    }
    if (covering_.empty()) return false;

    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ > std::chrono::seconds(1)) {
        windowStart_ = now;
        raisesInWindow_ = 0;
    }
    // The count resets after a second, so with maxRaises_ 3 the fourth covered restack within that
    // second is held back and marked deferred.
    if (++raisesInWindow_ > maxRaises_) {
        deferred_ = true;
        return false;
    }
    // Each raise goes to the top of its siblings, so raising bottom to top leaves the last
    // keepAbove window uppermost, in the given order.
    for (Window w : keepAbove) XRaiseWindow(display_, w);
    XFlush(display_);
    return true;
}

}  // namespace forms::x11
