/*
 * Creates and keeps a full-screen opaque window over the root. makeCoverWindow sizes a new
 * override-redirect window to the root's geometry. restoreCoverWindow moves the cover back to 0,0
 * at the root's current size, and maps it again if either was undone. fitCoverWindow resizes it to
 * a given extent.
 */
#include "forms/x11/shared/cover_window.h"

namespace forms::x11 {

namespace {
Extent extentOf(Display* display, Window root) {
    Window ignoredRoot = 0;
    int x = 0, y = 0;
    unsigned int width = 1, height = 1, border = 0, depth = 0;
    // A failed geometry query returns Extent{} rather than the 1×1 these start at.
    if (!XGetGeometry(display, root, &ignoredRoot, &x, &y, &width, &height, &border, &depth)) return {};
    return {width, height};
}
}  // namespace

Extent rootExtent(Display* display, int screen) { return extentOf(display, RootWindow(display, screen)); }

Window makeCoverWindow(Display* display, int screen, Window parent, unsigned long pixel, long events) {
    XSetWindowAttributes attrs{};
    // Unmanaged when it is a child of the root (no Composite), and opaque.
    attrs.override_redirect = True;
    attrs.background_pixel = pixel;
    attrs.border_pixel = pixel;
    attrs.event_mask = events;
    const Extent extent = rootExtent(display, screen);
    return XCreateWindow(display, parent, 0, 0, extent.width, extent.height, 0, DefaultDepth(display, screen),
                         InputOutput, DefaultVisual(display, screen),
                         CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
}

bool coverInPlace(int x, int y, int width, int height, Extent extent) {
    // Width and height compare as int, so a 1920×1080 root matches only a window at 0,0 of exactly
    // 1920×1080.
    return x == 0 && y == 0 && width == static_cast<int>(extent.width) && height == static_cast<int>(extent.height);
}

bool restoreCoverWindow(Display* display, Window cover) {
    XWindowAttributes attrs{};
    if (!cover || !XGetWindowAttributes(display, cover, &attrs)) return false;
    bool restored = false;
    // The root comes from the cover's own attributes, so no screen needs to be passed.
    const Extent extent = extentOf(display, attrs.root);
    if (!coverInPlace(attrs.x, attrs.y, attrs.width, attrs.height, extent)) {
        XMoveResizeWindow(display, cover, 0, 0, extent.width, extent.height);
        restored = true;
    }
    // Any map state other than unmapped, including unviewable, is left alone; only a fully
    // unmapped cover is mapped again.
    if (attrs.map_state == IsUnmapped) {
        XMapWindow(display, cover);
        restored = true;
    }
    return restored;
}

void fitCoverWindow(Display* display, Window cover, Extent extent) {
    if (cover) XMoveResizeWindow(display, cover, 0, 0, extent.width, extent.height);
}

}  // namespace forms::x11
