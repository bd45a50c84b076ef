/*
 * Picks the window the lock windows are children of: the Composite overlay window when the
 * server's Composite is 0.3 or later and hands one out, else the root. The overlay flag tells
 * releaseLockLayer whether there is an overlay to give back.
 */
#include "forms/x11/lock_layer.h"

#include <X11/extensions/Xcomposite.h>

namespace forms::x11 {

LockLayer acquireLockLayer(Display* display, int screen) {
    const Window root = RootWindow(display, screen);
    int event = 0, error = 0, major = 0, minor = 0;
    // The overlay window came with version 0.3.
    if (XCompositeQueryExtension(display, &event, &error) && XCompositeQueryVersion(display, &major, &minor) &&
        (major > 0 || minor >= 3)) {
        const Window overlay = XCompositeGetOverlayWindow(display, root);
        if (overlay) return {overlay, true};
    }
    return {root, false};
}

void releaseLockLayer(Display* display, int screen, const LockLayer& layer) {
    if (layer.overlay) XCompositeReleaseOverlayWindow(display, RootWindow(display, screen));
}

}  // namespace forms::x11
