/*
 * Creates, checks and repairs the full-size cover window. makeCoverWindow builds it unmapped at
 * the parent's origin with kCoverExtent sides, coverInPlace tests a geometry against exactly that,
 * and restoreCoverWindow uses the test to move, resize or map a disturbed cover back.
 */
#include "forms/x11/cover_window.h"

namespace forms::x11 {

Window makeCoverWindow(Display* display, int screen, Window parent, unsigned long pixel, long events) {
    XSetWindowAttributes attrs{};
    // Unmanaged when it is a child of the root (no Composite), and opaque.
    attrs.override_redirect = True;
    attrs.background_pixel = pixel;
    attrs.border_pixel = pixel;
    attrs.event_mask = events;
    return XCreateWindow(display, parent, 0, 0, kCoverExtent, kCoverExtent, 0, DefaultDepth(display, screen),
                         InputOutput, DefaultVisual(display, screen),
                         CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
}

bool coverInPlace(int x, int y, int width, int height) {
    // Only an exact match counts: a cover at 0,0 that is 32766 wide is out of place.
    return x == 0 && y == 0 && width == static_cast<int>(kCoverExtent) && height == static_cast<int>(kCoverExtent);
}

bool restoreCoverWindow(Display* display, Window cover) {
    XWindowAttributes attrs{};
    // A null handle or a failed attribute query returns false before any request changes the
    // window.
    if (!cover || !XGetWindowAttributes(display, cover, &attrs)) return false;
    bool restored = false;
    if (!coverInPlace(attrs.x, attrs.y, attrs.width, attrs.height)) {
        XMoveResizeWindow(display, cover, 0, 0, kCoverExtent, kCoverExtent);
        restored = true;
    }
    // Both repairs can happen in one call, and either one makes the result true.
    if (attrs.map_state == IsUnmapped) {
        XMapWindow(display, cover);
        restored = true;
    }
    return restored;
}

}  // namespace forms::x11
