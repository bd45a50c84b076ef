/*
 * Finds the rectangle where the lock screens place their controls and tells when it may have
 * moved. The constructor asks for RandR and keeps its event base so changedBy can recognise
 * RandR's screen-change and notify events. It also notes whether RandR 1.5 monitor lists can be
 * read, selects those events on the root, and reads once. refresh starts from the root window's
 * size and, with 1.5, lets chooseLockMonitor pick among the listed monitors, storing the result
 * and reporting a change.
 */
#include "forms/x11/lock/monitors.h"

#include <X11/extensions/Xrandr.h>

#include <vector>

namespace forms::x11 {

Rect chooseLockMonitor(const MonitorInfo* monitors, int count, Rect fallback) {
    const MonitorInfo* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].area.w <= 0 || monitors[i].area.h <= 0) continue;
        // The first sized monitor is taken, and it is replaced only by a primary one while the
        // held one is not primary, so of two primaries the first wins: {0×0 primary, A, B primary}
        // gives B.
        if (!chosen || (monitors[i].primary && !chosen->primary)) chosen = &monitors[i];
    }
    return chosen ? chosen->area : fallback;
}

Monitors::Monitors(Display* display) : display_(display) {
    int errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display_, &eventBase_, &errorBase) && XRRQueryVersion(display_, &major, &minor)) {
        monitors_ = major > 1 || (major == 1 && minor >= 5);
        // Monitors set, outputs plugged and crtcs changed all come as a screen change or a notify.
        XRRSelectInput(display_, DefaultRootWindow(display_),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    } else {
        // With -1, changedBy answers false for every event, since there are no RandR event types
        // to match.
        eventBase_ = -1;
    }
    refresh();
}

bool Monitors::refresh() {
    Rect found;
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    found = {0, 0, root.width, root.height};
    if (monitors_) {
        int count = 0;
        XRRMonitorInfo* list = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
        std::vector<MonitorInfo> monitors;
        for (int i = 0; i < count && list; ++i)
            monitors.push_back({{list[i].x, list[i].y, list[i].width, list[i].height}, list[i].primary != 0});
        if (list) XRRFreeMonitors(list);
        found = chooseLockMonitor(monitors.data(), static_cast<int>(monitors.size()), found);
    }
    const bool changed = !(found == primary_);
    primary_ = found;
    return changed;
}

bool Monitors::changedBy(const XEvent& event) const {
    if (eventBase_ < 0) return false;
    return event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify;
}

}  // namespace forms::x11
