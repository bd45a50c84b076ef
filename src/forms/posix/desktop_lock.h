#pragma once
// The desktop's own lock, asked of logind (org.freedesktop.login1) for the caller's session: what
// a lock that this program cannot hold itself (a Wayland compositor without the session-lock
// protocol, GNOME's or KDE's) hands the session to, so that the person who asked for a locked
// machine gets one. libsystemd's sd-bus is loaded only when it is needed: every other start
// costs nothing for it. Plain C library use, no C++ runtime: the launcher calls it too.
namespace forms::posix {

enum class DesktopLock {
    Locked,     // logind took the request: the desktop's own lock screen is coming up
    NotLocked,  // no libsystemd, no system bus, no logind, no session, or logind refused
};

// Asks logind to lock the session this process belongs to: the one XDG_SESSION_ID names, else
// the one the process's own cgroup says, else logind's "auto" session (the caller's, or the
// user's graphical one). Waits a few seconds at most.
DesktopLock lockWithDesktopsOwnLock();

// What is said on stderr and in the box when the hand-over worked.
inline constexpr const char* kDesktopLockText =
    "It was locked with the desktop's own lock screen instead, which the desktop's own password ends.";

}  // namespace forms::posix
