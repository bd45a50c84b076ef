#include "forms/x11/guard/covers.h"

#include <X11/extensions/Xcomposite.h>

#include "forms/x11/shared/lock_layer.h"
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
        if (XGetWindowAttributes(display_, root, &attrs) && attrs.width > 0 && attrs.height > 0) {
            covers_[s].width = static_cast<unsigned>(attrs.width);
            covers_[s].height = static_cast<unsigned>(attrs.height);
        } else {
            covers_[s].width = static_cast<unsigned>(DisplayWidth(display_, s));
            covers_[s].height = static_cast<unsigned>(DisplayHeight(display_, s));
        }
    }
}

Covers::~Covers() {
    hide();
    for (int s = 0; s < screens_; ++s)
        if (covers_[s].window) XDestroyWindow(display_, covers_[s].window);
}

void Covers::holdOverlay(int screen) {
    if (covers_[screen].overlayHeld) return;
    covers_[screen].layer = XCompositeGetOverlayWindow(display_, RootWindow(display_, screen));
    covers_[screen].overlayHeld = true;
}

void Covers::ensureWindow(int screen, Window parent) {
    ScreenCover& cover = covers_[screen];
    if (cover.window && cover.parent == parent) return;
    if (cover.window) XDestroyWindow(display_, cover.window);
    if (screen == DefaultScreen(display_)) anchor_ = 0;  // it went with its cover
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(display_, screen);
    attrs.event_mask = kCoverMask | cover.extraMask;
    cover.window = XCreateWindow(display_, parent, 0, 0, cover.width, cover.height, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    cover.parent = parent;
}

void Covers::placeBelow(const Window* windows, unsigned count) {
    // Where each of the program's windows lives: its screen (by root) and its parent.
    Placed placed[64];
    unsigned known = 0;
    for (unsigned i = 0; i < count && known < 64; ++i) {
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
            if (!covers_[s].overlayHeld) {
                const LockLayer layer = acquireLockLayer(display_, s);
                covers_[s].overlayHeld = layer.overlay;
                covers_[s].layer = layer.parent;
            }
            ensureWindow(s, covers_[s].overlayHeld ? covers_[s].layer : root);
            XMapRaised(display_, covers_[s].window);
            continue;
        }
        // A parent other than the root is the overlay window: held by the guard too, so that it
        // stays up when the program's hold on it goes with the program.
        if (parent != root) holdOverlay(s);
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
        if (covers_[s].overlayHeld) XCompositeReleaseOverlayWindow(display_, RootWindow(display_, s));
        covers_[s].overlayHeld = false;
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
    if (width == cover.width && height == cover.height) return;
    cover.width = width;
    cover.height = height;
    if (cover.window) XResizeWindow(display_, cover.window, width, height);
    if (anchor_ && s == DefaultScreen(display_)) XResizeWindow(display_, anchor_, width, height);
}

Window Covers::promptWindow() {
    const int s = DefaultScreen(display_);
    ScreenCover& cover = covers_[s];
    if (!cover.window) {
        if (!cover.overlayHeld) {
            const LockLayer layer = acquireLockLayer(display_, s);
            cover.overlayHeld = layer.overlay;
            cover.layer = layer.parent;
        }
        ensureWindow(s, cover.overlayHeld ? cover.layer : RootWindow(display_, s));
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
        attrs.event_mask = StructureNotifyMask;
        anchor_ = XCreateWindow(display_, covers_[s].window, 0, 0, covers_[s].width, covers_[s].height, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &attrs);
    }
    XMapWindow(display_, anchor_);
    return anchor_;
}

bool Covers::anchorUnmapped(const XEvent& e) const {
    return anchor_ && e.type == UnmapNotify && e.xunmap.window == anchor_ && e.xunmap.event == anchor_;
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
                if (c.x != 0 || c.y != 0 || c.width != static_cast<int>(covers_[s].width) ||
                    c.height != static_cast<int>(covers_[s].height))
                    XMoveResizeWindow(display_, covers_[s].window, 0, 0, covers_[s].width, covers_[s].height);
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
