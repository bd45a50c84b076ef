/*
 * Judges whether each key press reached this client. watch selects XInput 2 raw key presses on the
 * root while a lock is up. onEvent records ordinary presses in a 16-slot ring and, for each raw
 * press, looks in the ring and the queue for a core press with the same keycode and server time.
 * missed_ keeps the last verdict until no lock is up or the caller says to forget.
 */
#include "forms/x11/lock/key_delivery.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

namespace forms::x11 {
namespace {

struct Wanted {
    unsigned keycode;
    Time time;
    bool found;
};

// Looks at every queued event and takes none.
Bool notePress(Display*, XEvent* e, XPointer data) {
    auto* wanted = reinterpret_cast<Wanted*>(data);
    // Synthetic presses are skipped: any client can send one, so it shows nothing about where the
    // keyboard went.
    if (e->type == KeyPress && !e->xkey.send_event && e->xkey.keycode == wanted->keycode && e->xkey.time == wanted->time)
        wanted->found = true;
    // Returning False leaves every event queued, so the scan changes nothing the toolkit reads
    // later.
    return False;
}

}  // namespace

KeyDelivery::KeyDelivery(Display* display) : display_(display) {
    int event = 0, error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error)) {
        opcode_ = -1;
        return;
    }
    // Raw events reach the root whatever is grabbed only from 2.1 on.
    int major = 2, minor = 1;
    // XIQueryVersion sends the version asked and gets back the server's; a server older than 2.1
    // leaves opcode_ at -1.
    if (XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) opcode_ = -1;
}

void KeyDelivery::watch(bool lockUp) {
    if (!lockUp) missed_ = false;
    if (opcode_ < 0 || lockUp == watching_) return;
    watching_ = lockUp;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (lockUp) XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
}

bool KeyDelivery::onEvent(const XEvent& e, bool judge, bool forget) {
    if (forget) missed_ = false;
    if (e.type == KeyPress && !e.xkey.send_event) {
        // The index wraps, so only the latest 16 presses are kept; the 17th overwrites slot 0.
        recent_[next_++ % (sizeof recent_ / sizeof recent_[0])] = {e.xkey.keycode, e.xkey.time};
        return false;
    }
    if (e.type != GenericEvent || e.xcookie.extension != opcode_ || opcode_ < 0) return false;
    XGenericEventCookie cookie = e.xcookie;
    if (!XGetEventData(display_, &cookie)) return true;
    if (cookie.evtype == XI_RawKeyPress && watching_ && judge) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        const auto keycode = static_cast<unsigned>(raw->detail);
        const Time time = raw->time;
        XFreeEventData(display_, &cookie);
        if (serverAction(keycode)) return true;
        // Everything the server sent before this round trip's answer is in the queue now.
        XSync(display_, False);
        missed_ = !cameToUs(keycode, time);
        return true;
    }
    XFreeEventData(display_, &cookie);
    return true;
}

bool KeyDelivery::serverAction(unsigned keycode) const {
    // Terminate_Server is among the keysyms Xlib's headers leave out unless asked.
    constexpr KeySym kTerminateServer = 0xfed5;
    static constexpr KeySym kActions[] = {XF86XK_Ungrab,     XF86XK_ClearGrab,   XF86XK_Next_VMode,    XF86XK_Prev_VMode,
                                          XF86XK_LogGrabInfo, XF86XK_LogWindowTree, kTerminateServer};
    // Eight shift levels of group 0 are looked at, so a key counts as a server action when any
    // level maps to one.
    for (unsigned level = 0; level < 8; ++level) {
        const KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, static_cast<int>(level));
        if (sym >= XF86XK_Switch_VT_1 && sym <= XF86XK_Switch_VT_12) return true;
        for (KeySym action : kActions)
            if (sym == action) return true;
    }
    return false;
}

bool KeyDelivery::cameToUs(unsigned keycode, Time time) const {
    for (const Press& p : recent_)
        if (p.keycode == keycode && p.time == time) return true;
    Wanted wanted{keycode, time, false};
    XEvent unused;
    XCheckIfEvent(display_, &unused, notePress, reinterpret_cast<XPointer>(&wanted));
    return wanted.found;
}

}  // namespace forms::x11
