/*
 * Detects a compositing manager arriving on a screen in two ways: XFixes reports a new owner of
 * the screen's _NET_WM_CM_Sn selection on its root, and Shape reports an input shape set on the
 * overlay. The constructor finds each extension's event base, -1 when it is absent or, for Shape,
 * older than 1.1. watch and unwatch select or clear those events for one screen, and cameTo maps
 * an event back to a screen number.
 */
#include "forms/x11/lock/compositor_watch.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <cstdio>

namespace forms::x11 {

namespace {
Atom managerSelection(Display* display, int screen) {
    char name[32];
    // Screen 1 gives _NET_WM_CM_S1; with only_if_exists False the atom is made even before any
    // manager has owned it.
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen);
    return XInternAtom(display, name, False);
}
}  // namespace

CompositorWatch::CompositorWatch(Display* display) : display_(display) {
    int error = 0;
    if (!XFixesQueryExtension(display_, &fixesEvents_, &error)) fixesEvents_ = -1;
    int major = 0, minor = 0;
    // Input shapes came with version 1.1.
    if (!XShapeQueryExtension(display_, &shapeEvents_, &error) || !XShapeQueryVersion(display_, &major, &minor) ||
        (major == 1 && minor < 1))
        shapeEvents_ = -1;
}

void CompositorWatch::watch(int screen, Window overlay) {
    if (fixesEvents_ >= 0)
        XFixesSelectSelectionInput(display_, RootWindow(display_, screen), managerSelection(display_, screen),
                                   XFixesSetSelectionOwnerNotifyMask);
    if (shapeEvents_ >= 0 && overlay) XShapeSelectInput(display_, overlay, ShapeNotifyMask);
}

void CompositorWatch::unwatch(int screen, Window overlay) {
    if (fixesEvents_ >= 0)
        XFixesSelectSelectionInput(display_, RootWindow(display_, screen), managerSelection(display_, screen), 0);
    if (shapeEvents_ >= 0 && overlay) XShapeSelectInput(display_, overlay, 0);
}

int CompositorWatch::cameTo(const XEvent& event) const {
    if (fixesEvents_ >= 0 && event.type == fixesEvents_ + XFixesSelectionNotify) {
        const auto& e = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        // A selection cleared to owner None means a compositor left, not came.
        if (e.subtype != XFixesSetSelectionOwnerNotify || e.owner == None) return -1;
        for (int s = 0; s < ScreenCount(display_); ++s)
            if (e.window == RootWindow(display_, s) && e.selection == managerSelection(display_, s)) return s;
        return -1;
    }
    if (shapeEvents_ >= 0 && event.type == shapeEvents_ + ShapeNotify) {
        const auto& e = reinterpret_cast<const XShapeEvent&>(event);
        // The lock never shapes the overlay: an input shape on it is a compositor's.
        if (e.kind != ShapeInput || !e.shaped) return -1;
        for (int s = 0; s < ScreenCount(display_); ++s) {
            XWindowAttributes attrs{};
            // The overlay's screen is found from its root; a failed XGetWindowAttributes, as on a
            // destroyed window, matches no screen.
            if (XGetWindowAttributes(display_, e.window, &attrs) && attrs.root == RootWindow(display_, s)) return s;
        }
    }
    return -1;
}

}  // namespace forms::x11
