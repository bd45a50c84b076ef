#pragma once
// Whether the desktop is a Wayland session. There no X program can lock anything: XWayland
// gives an X client no grab over the compositor's own windows and no place above them, so a
// lock screen would only look locked. The X server's own word decides when there is a server
// to ask (an X session with a stale variable still locks; an XWayland server without the
// variables is still refused); the environment only when no X server could be reached.
// Plain C types: the launcher, which links no C++ runtime, decides before it covers anything.

namespace forms::x11 {

// The exit status of a start that asked for a lock on a Wayland session (EX_UNAVAILABLE).
inline constexpr int kExitWaylandSession = 69;

// What the X server says of itself.
struct ServerWord {
    bool xwaylandExtension = false;  // it offers the XWAYLAND extension (XWayland 23.1 and later)
    bool xwaylandOutputs = false;    // its RandR outputs are named XWAYLAND<n>, as every XWayland names them
    const char* vendor = nullptr;    // its vendor string
};

// What the environment says (null: the variable is not set).
struct SessionEnvironment {
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* sessionType = nullptr;     // XDG_SESSION_TYPE
};

// The sign a Wayland session was known by; NoSign on an X session.
enum class WaylandSign { NoSign, XwaylandExtension, XwaylandOutputs, XwaylandVendor, WaylandDisplay, SessionType };

// server: null when no X server could be reached.
WaylandSign waylandSession(const ServerWord* server, const SessionEnvironment& environment);
SessionEnvironment sessionEnvironment();
// The sign in words, to follow "this desktop is a Wayland session".
const char* waylandSignText(WaylandSign sign);
// The line said on standard error each time a lock is refused. noSessionLock: the compositor
// was asked and offers no session lock, with which the program locks a Wayland session itself.
// desktopLocked: the session was handed to the desktop's own lock instead (posix/desktop_lock.h).
void sayLockRefused(WaylandSign sign, bool noSessionLock = false, bool desktopLocked = false);
// What is said of such a compositor, to follow "it is a Wayland session (...)".
inline constexpr const char* kNoSessionLockText = " whose compositor offers no session-lock protocol (ext-session-lock-v1)";

}  // namespace forms::x11
