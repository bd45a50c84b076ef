#pragma once
// Shared by the modes of karvelo_x_probe: the arguments a mode gets, the clock, and the ways
// a second client finds windows on the display.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xprobe {

using Args = std::vector<std::string>;

// Thrown for a malformed command line; main prints it with the usage and exits 2.
struct UsageError {
    std::string what;
};

// --- the clock
double nowMs();
void sleepUs(long us);
void sleepMs(long ms);
// Sleeps until a deadline on the monotonic clock given in ms from nowMs().
void sleepUntilMs(double deadlineMs);

// --- arguments
Window windowArg(const std::string& text);
long numberArg(const std::string& text);
// "RRGGBB" or "#RRGGBB".
unsigned long colourArg(const std::string& text);
// The value after "--name" in args (removed from args), or fallback.
std::string takeOption(Args& args, const std::string& name, const std::string& fallback);
bool takeFlag(Args& args, const std::string& name);

// --- output: one line, flushed at once (the suites read it while the probe runs)
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- windows
// The window's ancestor that is a child of the root (itself when it is one).
Window topLevel(Display* display, Window window);
// Whether the server itself made the window (the Composite extension's overlay window is).
bool madeByServer(Window window);
// The overlay window when some client holds it mapped, else 0. The root does not list it
// among its children; it is found as the window over the root's corner, without taking it
// (which would map it).
Window overlayWindow(Display* display, int screen);
// Every viewable window of the lock program and its guard on every screen, top-levels and the
// overlay window's children (WM_CLASS class "Karvelo98", or an instance name starting
// "karvelo98"), topmost first.
std::vector<Window> lockWindows(Display* display);
// "lock" (the lock windows), "lock-top" (the topmost of them) or a window id.
std::vector<Window> targetWindows(Display* display, const std::string& target);
// The first viewable window whose WM_CLASS instance is `name`, topmost first, in the overlay
// and among the root's children and grandchildren (xdotool's search does not see the overlay's
// children); 0 when there is none.
Window findInstance(Display* display, const std::string& name);
// The WM_CLASS instance name, or "-".
std::string instanceName(Display* display, Window window);
// Blocks until the process is killed, answering the server as a client must.
[[noreturn]] void serveForever(Display* display);

}  // namespace xprobe
