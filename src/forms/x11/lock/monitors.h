#pragma once
// Where the lock screens put their controls: the primary monitor (or the first when none is
// primary), as a maximised window fills its monitor. RandR 1.5 names the monitors (outputs,
// or any the user set with `xrandr --setmonitor`); without it the whole root is one monitor.
#include <X11/Xlib.h>

namespace forms::x11 {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// One monitor as RandR reports it.
struct MonitorInfo {
    Rect area;
    bool primary = false;
};

// The monitor the lock screens use: the primary one, or the first when none is primary;
// monitors of no size do not count. `fallback` (the root) when there is none.
Rect chooseLockMonitor(const MonitorInfo* monitors, int count, Rect fallback);

class Monitors {
public:
    explicit Monitors(Display* display);

    // The primary monitor as last read.
    Rect primary() const { return primary_; }
    // Reads the monitors again; returns whether the primary one moved or changed size.
    bool refresh();
    // Whether an event (one of RandR's) may mean the monitors changed.
    bool changedBy(const XEvent& event) const;

private:
    Display* display_;
    int eventBase_ = -1;
    bool monitors_ = false;  // RandR 1.5 or later
    Rect primary_;
};

}  // namespace forms::x11
