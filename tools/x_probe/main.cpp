// karvelo_x_probe MODE [ARGS...]: a second X client for the tests and the benchmarks. It makes
// trouble for the lock as another program on the same display could, and asks the server what
// any other program would see. Yes/no questions answer by the exit status (0 yes, 1 no);
// 2 is a usage error or no display.
#include <cstdio>
#include <cstring>
#include <string>

#include "lock_state.h"
#include "modes.h"

namespace {

// A row of the dispatch table: the word compared with argv[1], the function that receives the open
// display and the remaining arguments and returns the exit status, and the text that usage prints
// after the name.
struct Mode {
    const char* name;
    int (*run)(Display*, xprobe::Args&);
    const char* usage;
};

// main searches the whole table, so if two rows shared a name the later one would win.
// "keyboard-free" and "grab-keyboard" are two names for one function. The order here only decides
// the order usage prints. A new mode needs a declaration in modes.h and a row here.
const Mode modes[] = {
    {"locked", xprobe::modeLocked, "exit 0 if the screen is covered and the keyboard cannot be grabbed"},
    {"covered", xprobe::modeCovered, "exit 0 if a viewable full-screen window is on top of everything"},
    {"covers", xprobe::modeCovers, "[--clients] [--where] a line per viewable full-screen window, bottom to top: its WM_CLASS instance (its client; in=root or in=overlay)"},
    {"keyboard-free", xprobe::modeKeyboardFree, "exit 0 if this client can grab the keyboard (let go at once)"},
    {"grab-keyboard", xprobe::modeKeyboardFree, "the same as keyboard-free"},
    {"pointer-free", xprobe::modePointerFree, "exit 0 if this client can grab the pointer (let go at once)"},
    {"grab-probe", xprobe::modeGrabProbe, "prints keyboard=held|free pointer=held|free"},
    {"mapped", xprobe::modeMapped, "WINDOW: exit 0 if the window is mapped"},
    {"above", xprobe::modeAbove, "A B: exit 0 if A's top-level window is stacked above B's"},
    {"focus-in", xprobe::modeFocusIn, "WINDOW: exit 0 if the focus is in WINDOW's top-level window"},
    {"take-focus", xprobe::modeTakeFocus, "WINDOW: gives WINDOW the focus, as another program would"},
    {"find", xprobe::modeFind, "NAME: the topmost viewable window whose class instance is NAME (overlay too)"},
    {"lock-windows", xprobe::modeLockWindows, "a line per viewable lock window, topmost first: id name geometry"},
    {"hold-keyboard", xprobe::modeHoldKeyboard, "[MS]: grabs the keyboard once it can, says held; lets go after MS"},
    {"hold-pointer", xprobe::modeHoldPointer, "[MS]: grabs the pointer once it can, says held; lets go after MS"},
    {"window", xprobe::modeWindow, "dock|dock-framed|popup|normal: maps one, prints its id, runs until killed"},
    {"panel", xprobe::modePanel, "maps a desktop panel, prints its id, runs until killed"},
    {"panel-churn", xprobe::modePanelChurn, "maps and destroys panels without pause; says churning"},
    {"watch-cover", xprobe::modeWatchCover, "SECONDS: exit 1 the moment the desktop shows once covered"},
    {"desktop", xprobe::modeDesktop, "[--colour RRGGBB] [--root] [--steal-focus]: a coloured desktop counting keys"},
    {"sample", xprobe::modeSample, "MS [--colour RRGGBB] [--every-us US]: how often the desktop colour shows"},
    {"attack", xprobe::modeAttack, "unmap|move|resize|lower TARGET [--every MS] [--for MS]"},
    {"raise-flood", xprobe::modeRaiseFlood, "EVERY_MS FOR_MS [--colour RRGGBB] [--size WxH] [--in root|overlay|lock-top] [--reconnect]"},
    {"kill-client", xprobe::modeKillClient, "TARGET: XKillClient on the window's owner"},
    {"selection", xprobe::modeSelection, "CLIPBOARD|PRIMARY: prints its owner and what it holds"},
    {"regrab", xprobe::modeRegrab, "PID [--timeout MS]: how long keyboard and pointer are free after the lock's end"},
    {"watch-cmdline", xprobe::modeWatchCmdline, "SECRET MS [--stdin TEXT] -- COMMAND...: reads of its cmdline showing SECRET"},
    {"grab-watch", xprobe::modeGrabWatch, "[MS] [--every-us US]: keyboard grab attempts; attempts=N succeeded=M longest_ms=L"},
    {"offer-selection", xprobe::modeOfferSelection, "CLIPBOARD|PRIMARY TEXT: owns the selection and hands out TEXT"},
    {"lock-controls", xprobe::modeLockControls, "[--screen N]: box=X,Y,W,H ok=X,Y,W,H of the password box and its button"},
    {"overlay", xprobe::modeOverlay, "[--screen N]: the Composite overlay window's id while held, else none"},
    {"compositor", xprobe::modeCompositor, "[--screen N]: exit 0 if a compositing manager owns the screen's _NET_WM_CM_Sn"},
    {"shows", xprobe::modeShows, "[--screen N] [--colour RRGGBB]: exit 0 if the screen shows the colour now"},
    {"round-trips", xprobe::modeRoundTrips, "MS [--every-ms N]: the X server's round-trip times over MS ms"},
    {"synthetic", xprobe::modeSynthetic, "click X Y | moves X Y COUNT: a click or pointer moves sent with XSendEvent"},
    {"send-keys", xprobe::modeSendKeys, "TEXT: TEXT and Return as synthetic keys (XSendEvent) to the overlay's windows and the focus"},
    {"socket-flood", xprobe::modeSocketFlood, "MS PID... [--seed N]: writes random and forged messages into the processes' socket pairs"},
    {"focus-thief", xprobe::modeFocusThief, "EVERY_MS FOR_MS [--pid PID]: takes the focus every EVERY_MS; PID's CPU meanwhile"},
    {"break-grab", xprobe::modeBreakGrab, "[--hold-keyboard]: breaks every grab (XF86Ungrab, XTEST) holding the server; keeps the keyboard"},
    {"xtest-burst", xprobe::modeXtestBurst, "keys|moves COUNT: a burst of keys (x) or pointer moves through XTEST; sent=N ms=M"},
    {"steal-keys", xprobe::modeStealKeys, "xi|passive: takes the keys by XInput2 device grabs or a passive grab; says each"},
    {"steal-secrets", xprobe::modeStealSecrets, "TEXT SECONDS: a same-user reader at every new lock process from its exec on"},
    {"read-memory", xprobe::modeReadMemory, "TEXT PID...: copies of TEXT readable in each process's memory (and a child's of its own)"},
    {"lock-time", xprobe::modeLockTime, "[--timeout-ms N] [--settle-ms N] [--idle-ms N] [--server-pid P] -- locker..."},
};

// Prints to stderr, with each name padded to 14 columns by "%-14s". It returns 2, so that callers
// can write return usage(...) and a bad command line exits with the same status as a missing
// display.
int usage(const char* program) {
    std::fprintf(stderr, "usage: %s MODE [ARGS...]\n", program);
    for (const Mode& mode : modes) std::fprintf(stderr, "  %-14s %s\n", mode.name, mode.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a mode word there is nothing to dispatch, so the usage list is printed.
    if (argc < 2) return usage(argv[0]);
    const Mode* mode = nullptr;
    // Exact, case-sensitive comparison over every row. An abbreviated or misspelled mode matches
    // nothing and reaches usage before any connection to the server is opened.
    for (const Mode& m : modes)
        if (std::strcmp(m.name, argv[1]) == 0) mode = &m;
    if (!mode) return usage(argv[0]);
    // A null name makes Xlib use the DISPLAY environment variable. Failure exits 2, which the
    // header gives for "no display".
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    // Installed once, after the connection opens and before any mode sends a request, so every
    // mode runs under the same handler.
    xprobe::ignoreVanishedWindows();
    // The words after the program and the mode, copied as strings. Modes remove their --options
    // with takeOption or takeFlag and read the rest by position. For example, "mapped 0x2a00005"
    // gives args {"0x2a00005"}.
    xprobe::Args args(argv + 2, argv + argc);
    try {
        // The mode's return value becomes the process exit status. The display is not closed here;
        // ending the process ends the connection.
        return mode->run(display, args);
    } catch (const xprobe::UsageError& error) {
        // Names the program and the mode before the mode's own usage text, for example "probe
        // mapped: mapped WINDOW".
        std::fprintf(stderr, "%s %s: %s\n", argv[0], mode->name, error.what.c_str());
        return 2;
    }
}
