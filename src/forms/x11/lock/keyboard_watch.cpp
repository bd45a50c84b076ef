/*
 * Asks the server whether another client holds the keyboard by grabbing and at once releasing it
 * on the root, and keeps the probe's request serials so that its own focus events can be told
 * apart.
 */
#include "forms/x11/lock/keyboard_watch.h"

namespace forms::x11 {

bool KeyboardWatch::aboutGrab(const XEvent& e) {
    if (e.type != FocusIn && e.type != FocusOut) return false;
    return e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.mode == NotifyWhileGrabbed;
}

bool KeyboardWatch::ownProbe(const XEvent& e) const {
    if (e.type != FocusIn && e.type != FocusOut) return false;
    if (e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab) return false;
    // A probeLast_ of 0 means no probe has run yet. Otherwise a serial from the grab request up to
    // the last request sent marks one of the probe's events.
    return probeLast_ != 0 && e.xany.serial >= probeFirst_ && e.xany.serial <= probeLast_;
}

void KeyboardWatch::probeIfDue() {
    if (!due_) return;
    due_ = false;
    const Window root = DefaultRootWindow(display_);
    probeFirst_ = NextRequest(display_);
    // Without owner events nor anything to report: the grab lives for one round trip.
    const int result = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    probeLast_ = NextRequest(display_) - 1;
    // Only these two results count as another client's grab; any other failure leaves othersGrab_
    // false.
    othersGrab_ = result == AlreadyGrabbed || result == GrabFrozen;
}

}  // namespace forms::x11
