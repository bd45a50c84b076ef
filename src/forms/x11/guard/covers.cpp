#include "forms/x11/guard/covers.h"

#include "forms/x11/shared/window_tree.h"

namespace forms::x11::guard {
namespace {
constexpr long kCoverMask = StructureNotifyMask;
// A root's own changes of size, nothing of its children's unless the cover stands among them.
constexpr long kRootMask = StructureNotifyMask;
constexpr long kParentMask = SubstructureNotifyMask;

struct Placed {
    Window root = 0;
    Window parent = 0;
};
}  // namespace

Covers::Covers(Display* display) : display_(display), screens_(ScreenCount(display)) {
    if (screens_ > kMaxScreens) screens_ = kMaxScreens;
    for (int s = 0; s < screens_; ++s) {
        const Window root = RootWindow(display_, s);
        // Selected before the size is read: a growth in between is reported, not missed.
        XSelectInput(display_, root, kRootMask);
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(display_, root, &attrs) && attrs.width > 0 && attrs.height > 0)
            covers_[s].root = {static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height)};
        else
            covers_[s].root = {static_cast<unsigned>(DisplayWidth(display_, s)),
                               static_cast<unsigned>(DisplayHeight(display_, s))};
    }
}

Covers::~Covers() {
    hide();
    for (int s = 0; s < screens_; ++s)
        if (covers_[s].window) XDestroyWindow(display_, covers_[s].window);
}

void Covers::holdOverlay(int screen) {
    if (!covers_[screen].layer.overlay) covers_[screen].layer = forms::x11::holdOverlay(display_, screen);
}

void Covers::acquireLayer(int screen) {
    if (!covers_[screen].layer.overlay) covers_[screen].layer = acquireLockLayer(display_, screen);
}

void Covers::ensureWindow(int screen, Window parent) {
    ScreenCover& cover = covers_[screen];
    if (cover.window && cover.parent == parent) return;
    if (cover.window) XDestroyWindow(display_, cover.window);
    if (screen == DefaultScreen(display_)) anchor_ = 0;  // it went with its cover
    cover.window = makeCoverWindow(display_, screen, parent, BlackPixel(display_, screen), kCoverMask | cover.extraMask);
    // Made to the root's size as the server has it; kept to the size last heard of.
    fitCoverWindow(display_, cover.window, cover.root);
    cover.parent = parent;
}

void Covers::placeBelow(const Window* windows, unsigned count) {
    // Where each of the program's windows lives: its screen (by root) and its parent.
    Placed placed[kMaxLockWindows];
    unsigned known = 0;
    for (unsigned i = 0; i < count && known < kMaxLockWindows; ++i) {
        const WindowTree tree(display_, windows[i]);
        if (tree.ok()) placed[known++] = {tree.root(), tree.parent()};
    }
    for (int s = 0; s < screens_; ++s) {
        const Window root = RootWindow(display_, s);
        Window parent = 0;
        for (unsigned i = 0; i < known && !parent; ++i)
            if (placed[i].root == root) parent = placed[i].parent;
        if (!parent) {
            // No lock window of the program's here: the cover alone keeps this screen, on top
            // of the screen's lock layer.
            acquireLayer(s);
            ensureWindow(s, covers_[s].layer.overlay ? covers_[s].layer.parent : root);
            XMapRaised(display_, covers_[s].window);
            continue;
        }
        // A parent other than the root is the overlay window: held by the guard too, so that it
        // stays up when the program's hold on it goes with the program.
        if (parent != root) {
            holdOverlay(s);
        } else if (covers_[s].layer.overlay) {
            // The program's windows left the overlay (a compositor came): held by nobody else
            // now, a mapped overlay would take every click over the lock.
            releaseLockLayer(display_, s, covers_[s].layer);
            covers_[s].layer = {};
        }
        ensureWindow(s, parent);
        // Directly below the lowest of the program's windows there (children come bottom first).
        Window lowest = 0;
        const WindowTree tree(display_, parent);
        for (const Window child : tree) {
            for (unsigned i = 0; i < count && !lowest; ++i)
                if (child == windows[i]) lowest = child;
            if (lowest) break;
        }
        if (lowest) {
            XWindowChanges changes{};
            changes.sibling = lowest;
            changes.stack_mode = Below;
            XConfigureWindow(display_, covers_[s].window, CWSibling | CWStackMode, &changes);
        }
        XMapWindow(display_, covers_[s].window);
    }
    shown_ = true;
    XFlush(display_);
}

void Covers::hide() {
    holdOnTop(false);
    for (int s = 0; s < screens_; ++s) {
        if (covers_[s].window) XUnmapWindow(display_, covers_[s].window);
        releaseLockLayer(display_, s, covers_[s].layer);
        covers_[s].layer = {};
    }
    shown_ = false;
    XFlush(display_);
}

void Covers::holdOnTop(bool on) {
    if (on == onTop_) return;
    onTop_ = on;
    for (int s = 0; s < screens_; ++s) {
        const ScreenCover& cover = covers_[s];
        if (!cover.window) continue;
        // Another client's window mapped or raised in the same parent is put back below.
        selectOnParent(s);
        if (on) XMapRaised(display_, cover.window);
    }
    XFlush(display_);
}

void Covers::selectOnParent(int s) {
    const ScreenCover& cover = covers_[s];
    if (!cover.parent) return;
    const long onTop = onTop_ ? kParentMask : NoEventMask;
    // A root keeps telling its own size.
    XSelectInput(display_, cover.parent, cover.parent == RootWindow(display_, s) ? onTop | kRootMask : onTop);
}

void Covers::rootResized(int s, unsigned width, unsigned height) {
    ScreenCover& cover = covers_[s];
    if (width == cover.root.width && height == cover.root.height) return;
    cover.root = {width, height};
    fitCoverWindow(display_, cover.window, cover.root);
    if (anchor_ && s == DefaultScreen(display_)) fitCoverWindow(display_, anchor_, cover.root);
}

Window Covers::promptWindow() {
    const int s = DefaultScreen(display_);
    ScreenCover& cover = covers_[s];
    if (!cover.window) {
        acquireLayer(s);
        ensureWindow(s, cover.layer.overlay ? cover.layer.parent : RootWindow(display_, s));
        selectOnParent(s);
        shown_ = true;
    }
    cover.extraMask = ExposureMask;
    XSelectInput(display_, cover.window, kCoverMask | cover.extraMask);
    XMapRaised(display_, cover.window);
    XFlush(display_);
    return cover.window;
}

Window Covers::grabWindow() {
    const int s = DefaultScreen(display_);
    if (!covers_[s].window) return RootWindow(display_, s);
    if (!anchor_) {
        XSetWindowAttributes attrs{};
        // Its focus events tell when a grab on it ends.
        attrs.event_mask = StructureNotifyMask | FocusChangeMask;
        anchor_ = XCreateWindow(display_, covers_[s].window, 0, 0, covers_[s].root.width, covers_[s].root.height, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &attrs);
    }
    XMapWindow(display_, anchor_);
    return anchor_;
}

bool Covers::anchorUnmapped(const XEvent& e) const {
    return anchor_ && e.type == UnmapNotify && e.xunmap.window == anchor_ && e.xunmap.event == anchor_;
}

bool Covers::anchorGrabEnded(const XEvent& e) const {
    return anchor_ && e.type == FocusOut && e.xfocus.window == anchor_ && e.xfocus.mode == NotifyUngrab;
}

void Covers::raiseAll() {
    for (int s = 0; s < screens_; ++s)
        if (covers_[s].window) XRaiseWindow(display_, covers_[s].window);
}

int Covers::screenOfCover(Window window) const {
    for (int s = 0; s < screens_; ++s)
        if (covers_[s].window == window) return s;
    return -1;
}

void Covers::onEvent(const XEvent& e) {
    if (e.type == ConfigureNotify && e.xconfigure.window == e.xconfigure.event) {
        for (int s = 0; s < screens_; ++s)
            if (e.xconfigure.window == RootWindow(display_, s) && e.xconfigure.width > 0 && e.xconfigure.height > 0)
                rootResized(s, static_cast<unsigned>(e.xconfigure.width), static_cast<unsigned>(e.xconfigure.height));
    }
    if (!shown_) return;
    switch (e.type) {
        case UnmapNotify: {
            const int s = screenOfCover(e.xunmap.window);
            if (s >= 0) onTop_ ? XMapRaised(display_, covers_[s].window) : XMapWindow(display_, covers_[s].window);
            break;
        }
        case ConfigureNotify: {
            const int s = screenOfCover(e.xconfigure.window);
            if (s >= 0) {
                const XConfigureEvent& c = e.xconfigure;
                if (!coverInPlace(c.x, c.y, c.width, c.height, covers_[s].root))
                    fitCoverWindow(display_, covers_[s].window, covers_[s].root);
            } else if (onTop_) {
                // A sibling moved in the stack: ours goes back on top.
                raiseAll();
            }
            break;
        }
        case MapNotify:
            if (onTop_ && screenOfCover(e.xmap.window) < 0) raiseAll();
            break;
        case CirculateNotify:
            if (onTop_ && screenOfCover(e.xcirculate.window) < 0) raiseAll();
            break;
        default:
            break;
    }
    XFlush(display_);
}

}  // namespace forms::x11::guard
