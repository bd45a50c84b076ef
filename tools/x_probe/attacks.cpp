// Another client going for the lock's windows.
//   attack unmap|move|resize|lower TARGET [--every MS] [--for MS]
//       does that to the target windows once, or every MS ms for MS ms; prints "attacks=N"
//   raise-flood EVERY_MS FOR_MS [--colour RRGGBB] [--size WxH] [--in root|overlay|lock-top]
//               [--reconnect]
//       maps an override-redirect window of its own in the middle of the first screen (a
//       child of the root, of the Composite overlay window or of the topmost lock window) and
//       raises it every EVERY_MS ms (0: as fast as the server answers) for FOR_MS ms; prints
//       "ready" once mapped and "raised=N connections=C" at the end. --reconnect: a
//       connection the server closes (another client killed it) is opened again and the
//       attack goes on, as a determined attacker would.
//   kill-client TARGET
//       XKillClient on the client that made the target window; prints the window
// TARGET: "lock" (every lock window), "lock-top" (the topmost) or a window id.
#include <X11/Xlib.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

namespace {

struct Flood {
    unsigned long colour = 0;
    int width = 0, height = 0;  // 0: half the screen
    std::string in;
    long every = 0;
    double endMs = 0;
};

Window floodParent(Display* display, const std::string& in) {
    const int screen = DefaultScreen(display);
    if (in == "overlay") return overlayWindow(display, screen);
    if (in == "lock-top") {
        const std::vector<Window> top = targetWindows(display, "lock-top");
        return top.empty() ? 0 : top[0];
    }
    return RootWindow(display, screen);
}

// One connection's attack; counts each raise in *raised as it happens, so that a connection
// the server closes mid-attack has counted what it did. False when there was nowhere to go.
bool floodOnce(Display* display, const Flood& flood, long* raised) {
    const int screen = DefaultScreen(display);
    const Window parent = floodParent(display, flood.in);
    if (!parent) return false;
    const int w = flood.width ? flood.width : DisplayWidth(display, screen) / 2;
    const int h = flood.height ? flood.height : DisplayHeight(display, screen) / 2;
    // Placed in the middle of the screen whatever the parent's origin.
    int x = (DisplayWidth(display, screen) - w) / 2, y = (DisplayHeight(display, screen) - h) / 2;
    Window child = 0;
    XTranslateCoordinates(display, RootWindow(display, screen), parent, x, y, &x, &y, &child);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = flood.colour;
    const Window win = XCreateWindow(display, parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                     &attrs);
    XStoreName(display, win, "test-raiser");
    XMapRaised(display, win);
    XSync(display, False);
    while (nowMs() < flood.endMs) {
        XRaiseWindow(display, win);
        XSync(display, False);
        __atomic_add_fetch(raised, 1, __ATOMIC_RELAXED);
        if (flood.every > 0) sleepMs(flood.every);
    }
    return true;
}

}  // namespace

int modeRaiseFlood(Display* display, Args& args) {
    Flood flood;
    flood.colour = colourArg(takeOption(args, "--colour", "00c060"));
    const std::string size = takeOption(args, "--size", "");
    flood.in = takeOption(args, "--in", "root");
    const bool reconnect = takeFlag(args, "--reconnect");
    if (args.size() != 2 || (flood.in != "root" && flood.in != "overlay" && flood.in != "lock-top"))
        throw UsageError{"raise-flood EVERY_MS FOR_MS [--colour RRGGBB] [--size WxH] [--in root|overlay|lock-top] "
                         "[--reconnect]"};
    if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &flood.width, &flood.height) != 2)
        throw UsageError{"--size WxH"};
    flood.every = numberArg(args[0]);
    flood.endMs = nowMs() + static_cast<double>(numberArg(args[1]));

    // Shared with the connections' processes: a killed connection ends its process (Xlib
    // exits on a lost connection), and what it raised is already counted here.
    auto* raised = static_cast<long*>(mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (raised == MAP_FAILED) return 1;
    *raised = 0;
    long connections = 0;
    if (!reconnect) {
        connections = 1;
        say("ready");
        if (!floodOnce(display, flood, raised)) {
            say("nowhere to put the window");
            return 1;
        }
    } else {
        say("ready");
        while (nowMs() < flood.endMs) {
            const pid_t pid = fork();
            if (pid < 0) return 1;
            if (pid == 0) {
                Display* own = XOpenDisplay(nullptr);
                _exit(own && floodOnce(own, flood, raised) ? 0 : 3);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // Nowhere to go (the lock is not up yet, or is gone): not a connection spent.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3) sleepMs(1);
            else ++connections;
        }
    }
    say("raised=%ld connections=%ld", *raised, connections);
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
