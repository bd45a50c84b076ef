// Another client going for the lock's windows.
//   attack unmap|move|resize|lower TARGET [--every MS] [--for MS]
//       does that to the target windows once, or every MS ms for MS ms; prints "attacks=N"
//   raise-flood EVERY_MS FOR_MS [--colour RRGGBB] [--size WxH]
//       maps an override-redirect window of its own in the middle of the first screen and
//       raises it every EVERY_MS ms (0: as fast as the server answers) for FOR_MS ms; prints
//       "ready" once mapped and "raised=N" at the end
//   kill-client TARGET
//       XKillClient on the client that made the target window; prints the window
// TARGET: "lock" (every lock window), "lock-top" (the topmost) or a window id.
#include <X11/Xlib.h>

#include <cstdio>

#include "modes.h"
#include "probe.h"

namespace xprobe {
namespace {

void strike(Display* display, const std::string& kind, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a)) return;
    if (kind == "unmap") XUnmapWindow(display, w);
    else if (kind == "move") XMoveWindow(display, w, a.x + a.width / 3, a.y + a.height / 3);
    else if (kind == "resize")
        XResizeWindow(display, w, static_cast<unsigned>(a.width > 3 ? a.width / 3 : 1),
                      static_cast<unsigned>(a.height > 3 ? a.height / 3 : 1));
    else if (kind == "lower") XLowerWindow(display, w);
}

}  // namespace

int modeAttack(Display* display, Args& args) {
    const long every = numberArg(takeOption(args, "--every", "0"));
    const long forMs = numberArg(takeOption(args, "--for", "0"));
    if (args.size() != 2 || (args[0] != "unmap" && args[0] != "move" && args[0] != "resize" && args[0] != "lower"))
        throw UsageError{"attack unmap|move|resize|lower TARGET [--every MS] [--for MS]"};
    const double end = nowMs() + static_cast<double>(forMs);
    long attacks = 0;
    do {
        const auto targets = targetWindows(display, args[1]);
        for (Window w : targets) strike(display, args[0], w);
        XSync(display, False);
        attacks += static_cast<long>(targets.size());
        if (every > 0) sleepMs(every);
    } while (every > 0 && nowMs() < end);
    say("attacks=%ld", attacks);
    return attacks > 0 ? 0 : 1;
}

int modeRaiseFlood(Display* display, Args& args) {
    const unsigned long colour = colourArg(takeOption(args, "--colour", "00c060"));
    const std::string size = takeOption(args, "--size", "");
    if (args.size() != 2) throw UsageError{"raise-flood EVERY_MS FOR_MS [--colour RRGGBB] [--size WxH]"};
    const long every = numberArg(args[0]);
    const double forMs = static_cast<double>(numberArg(args[1]));
    const int screen = DefaultScreen(display);
    int w = DisplayWidth(display, screen) / 2, h = DisplayHeight(display, screen) / 2;
    if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2) throw UsageError{"--size WxH"};
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = colour;
    const Window win = XCreateWindow(display, RootWindow(display, screen), (DisplayWidth(display, screen) - w) / 2,
                                     (DisplayHeight(display, screen) - h) / 2, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attrs);
    XStoreName(display, win, "test-raiser");
    XMapRaised(display, win);
    XSync(display, False);
    say("ready");
    long raised = 0;
    const double end = nowMs() + forMs;
    while (nowMs() < end) {
        XRaiseWindow(display, win);
        XSync(display, False);
        ++raised;
        if (every > 0) sleepMs(every);
    }
    say("raised=%ld", raised);
    return 0;
}

int modeKillClient(Display* display, Args& args) {
    if (args.size() != 1) throw UsageError{"kill-client TARGET"};
    const auto targets = targetWindows(display, args[0]);
    if (targets.empty()) {
        say("no window");
        return 1;
    }
    XKillClient(display, targets[0]);
    XSync(display, False);
    say("0x%lx", targets[0]);
    return 0;
}

}  // namespace xprobe
