/*
 * Chooses, for each screen, the parent of the lock windows. That is the Composite overlay when no
 * compositing manager owns the screen's selection and the server has version 0.3 or later, else
 * the root. The overlay flag records whether this connection took the overlay, so release gives
 * back only a hold that was taken.
 */
#include "forms/x11/shared/lock_layer.h"

#include <X11/extensions/Xcomposite.h>

#include <cstdio>

namespace forms::x11 {

bool compositorRunning(Display* display, int screen) {
    char name[32];
    // Screen 2 gives _NET_WM_CM_S2; 32 bytes are room for any int.
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen);
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

LockLayer acquireLockLayer(Display* display, int screen) {
    const Window root = RootWindow(display, screen);
    if (compositorRunning(display, screen)) return {root, false};
    int event = 0, error = 0, major = 0, minor = 0;
    // The overlay window came with version 0.3.
    if (XCompositeQueryExtension(display, &event, &error) && XCompositeQueryVersion(display, &major, &minor) &&
        (major > 0 || minor >= 3)) {
        const Window overlay = XCompositeGetOverlayWindow(display, root);
        if (overlay) return {overlay, true};
    }
    return {root, false};
}

// Takes no compositor or version check, because another client's lock windows already sit in the
// overlay.
LockLayer holdOverlay(Display* display, int screen) {
    return {XCompositeGetOverlayWindow(display, RootWindow(display, screen)), true};
}

void releaseLockLayer(Display* display, int screen, const LockLayer& layer) {
    if (layer.overlay) XCompositeReleaseOverlayWindow(display, RootWindow(display, screen));
}

}  // namespace forms::x11
