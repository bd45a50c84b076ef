// The X events the toolkit does not look at, or not only it: input another client made up, the
// lock's defence's events, the monitors, the root's children and our form windows' own.
#include "forms/x11/x11_backend.h"

#include <FL/Fl.H>
#include "forms/x11/fltk_x.h"
#include <X11/extensions/Xrandr.h>

#include "forms/x11/form_window.h"

namespace forms::x11 {
namespace {
// A focus change we asked for is ours for this long; a FocusIn then is not the user's.
constexpr auto kOwnFocusGrace = std::chrono::milliseconds(300);

bool isSyntheticInput(const XEvent& e) {
    if (!e.xany.send_event) return false;
    switch (e.type) {
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case EnterNotify:
        case LeaveNotify:
        case FocusIn:
        case FocusOut:
            return true;
        default:
            return false;
    }
}
}  // namespace

int X11Backend::systemHandler(void* event, void* data) {
    auto* self = static_cast<X11Backend*>(data);
    auto& e = *static_cast<XEvent*>(event);
    // While a lock is in force only input the server itself made counts: any client may send
    // a key, a click or a focus change to any window (XSendEvent), and the toolkit would take
    // it as the user's.
    if (isSyntheticInput(e) && (self->shownLockScreen() || self->earlyCover_)) return 1;
    if (self->defence_.onEvent(e)) return 1;
    const Window root = DefaultRootWindow(self->display_);
    if ((e.type == FocusIn || e.type == FocusOut) && (e.xany.window == root || self->ownsXid(e.xany.window))) {
        if (self->defence_.onFocusEvent(e)) return 1;
        if (self->shownLockScreen()) {
            // The lock's own grab beginning: what is typed still comes to our focused window,
            // which the toolkit would take for the focus leaving it (dropping its focused
            // widget, so that keys went nowhere until Tab was pressed).
            if (e.type == FocusOut && e.xfocus.mode == NotifyGrab && e.xany.window != root &&
                self->defence_.grabs().keyboard().held())
                return 1;
            // Whatever the toolkit makes of it, the runtime's focus is put back at the next sync.
            self->focusDirty_ = true;
        }
    }
    if (self->onMonitorEvent(e)) return e.xany.window == root ? 1 : 0;
    if (e.xany.window == root) {
        self->defence_.onRootEvent(e);
        self->onRootEvent(e);
    } else {
        self->onFormWindowEvent(e);
    }
    if (e.type == KeyPress || e.type == KeyRelease) {
        // While a lock screen is up every key is the lock's, whoever took the focus: the grab
        // reports keys to the root when the focus is on another client's window (one that
        // keeps taking it, say), and they go to the lock screen as if it had the focus.
        if (FormWindow* target = self->lockKeyTarget(e.xkey.window)) {
            e.xkey.window = target->xid();
            target->applyFocus();
            self->defence_.checkFocusSoon();
            return 0;
        }
    }
    // Events about other clients' windows (and keys and clicks the grabs sent to the root) are
    // ours alone.
    return e.xany.window == root ? 1 : 0;
}

void X11Backend::layOutLockScreens() {
    for (auto& [form, window] : windows_)
        if (window->wantsLockScreen()) window->layout();
}

// Monitors came, went or moved: the lock screens go to the primary one again.
bool X11Backend::onMonitorEvent(const XEvent& e) {
    if (!monitors_.changedBy(e)) return false;
    XRRUpdateConfiguration(const_cast<XEvent*>(&e));
    if (monitors_.refresh()) layOutLockScreens();
    defence_.defendSoon();
    return true;
}

void X11Backend::onRootEvent(const XEvent& e) {
    switch (e.type) {
        case ConfigureNotify:
            // The root changed size: the lock screens go to the primary monitor again.
            if (e.xconfigure.window == e.xany.window && monitors_.refresh()) layOutLockScreens();
            defence_.restackSoon();
            break;
        case MapNotify:
            desktop_.windowMapped();
            defence_.restackSoon();
            break;
        case CirculateNotify:
        case ReparentNotify:
            defence_.restackSoon();
            break;
        default:
            break;
    }
}

void X11Backend::onFormWindowEvent(const XEvent& e) {
    switch (e.type) {
        case MotionNotify:
            if (FormWindow* w = windowOfXid(e.xmotion.window)) w->pointerMoved(e.xmotion.x, e.xmotion.y);
            break;
        case MapNotify:
            if (FormWindow* w = windowOfXid(e.xmap.window)) {
                // A window manager maps later than we asked: the focus can be given only now.
                if (engine_ && engine_->active() == &w->form()) {
                    XSetInputFocus(display_, w->xid(), RevertToParent, CurrentTime);
                    focusDirty_ = true;
                }
                defence_.restackSoon();
            }
            break;
        case UnmapNotify:
        case ConfigureNotify:
            // A lock screen's own window unmapped, moved or resized by another client?
            if (isLockScreen(e.xany.window)) defence_.defendSoon();
            break;
        case FocusOut:
            // Only our windows ask for focus events, those going away included.
            defence_.restackSoon();
            defence_.checkFocusSoon();
            break;
        case FocusIn: {
            FormWindow* w = windowOfXid(e.xfocus.window);
            if (!w || !engine_ || e.xfocus.mode != NotifyNormal) break;
            const bool ours = e.xfocus.window == ownFocusRequest_ ||
                              std::chrono::steady_clock::now() - ownFocusAt_ < kOwnFocusGrace;
            // The window manager gave one of our windows the focus: the user chose it.
            if (!ours && w->form().visible() && engine_->active() != &w->form()) engine_->userActivate(w->form());
            break;
        }
        default:
            break;
    }
}

}  // namespace forms::x11
