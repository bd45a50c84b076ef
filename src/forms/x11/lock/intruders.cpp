#include "forms/x11/lock/intruders.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace forms::x11 {
namespace {
constexpr auto kFightWindow = std::chrono::seconds(1);
constexpr const char* kCutOffLine =
    "karvelo98: another program put windows over the lock; it was cut off from the display\n";
}  // namespace

Intruders::Intruders(Display* display) : display_(display), cutOffLine_(kCutOffLine) {
    // Which bits of an id name its client is the server's to say; every client gets the same.
    const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
    mask_ = setup->resource_id_mask;
    ownClient_ = setup->resource_id_base & ~mask_;
}

void Intruders::trust(XID anyIdOfClient) {
    const XID client = clientOf(anyIdOfClient);
    if (std::find(trusted_.begin(), trusted_.end(), client) == trusted_.end()) trusted_.push_back(client);
}

bool Intruders::foreign(XID id) const {
    const XID client = clientOf(id);
    // Ids below the first client's are the server's own (the root, the overlay).
    if (client == 0 || client == ownClient_) return false;
    return std::find(trusted_.begin(), trusted_.end(), client) == trusted_.end();
}

bool Intruders::appearedInside(Window window) {
    if (!foreign(window)) return false;
    cutOff(window);
    return true;
}

bool Intruders::foundAbove(Window window) {
    if (!foreign(window)) return false;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(offences_, [now](const Offence& o) { return now - o.at > kFightWindow; });
    const XID client = clientOf(window);
    const bool again = std::any_of(offences_.begin(), offences_.end(), [client](const Offence& o) { return o.client == client; });
    if (!again) {
        offences_.push_back({client, now});
        return false;
    }
    std::erase_if(offences_, [client](const Offence& o) { return o.client == client; });
    cutOff(window);
    return true;
}

void Intruders::cutOff(Window window) {
    XKillClient(display_, window);
    XFlush(display_);
    // Once: a program that comes back to try again would fill the log.
    cutOffLine_.say();
}

}  // namespace forms::x11
