/*
 * Decides whether the session is Wayland and words the refusal. waylandSession trusts the X
 * server's answers when a ServerWord is given, checking the extension, the output names and the
 * vendor in that order. It falls back to WAYLAND_DISPLAY and XDG_SESSION_TYPE only when there is
 * none. waylandSignText and sayLockRefused turn the resulting sign into the text for the box and
 * the stderr line.
 */
#include "forms/x11/session/wayland_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace forms::x11 {
namespace {
// Unset and empty both count as not set.
bool set(const char* value) { return value && value[0] != '\0'; }

bool containsNoCase(const char* text, const char* word) {
    const std::size_t n = std::strlen(word);
    // Every starting position is tried, so "foo xwayland" matches at offset 4 whatever its case.
    for (; *text; ++text)
        if (strncasecmp(text, word, n) == 0) return true;
    return false;
}
}  // namespace

WaylandSign waylandSession(const ServerWord* server, const SessionEnvironment& environment) {
    if (server) {
        if (server->xwaylandExtension) return WaylandSign::XwaylandExtension;
        if (server->xwaylandOutputs) return WaylandSign::XwaylandOutputs;
        if (server->vendor && containsNoCase(server->vendor, "xwayland")) return WaylandSign::XwaylandVendor;
        // Returning here keeps the environment checks below from running whenever a server
        // answered.
        return WaylandSign::NoSign;
    }
    if (set(environment.waylandDisplay)) return WaylandSign::WaylandDisplay;
    // A case-insensitive whole match: "Wayland" counts, "wayland-x" does not.
    if (environment.sessionType && strcasecmp(environment.sessionType, "wayland") == 0) return WaylandSign::SessionType;
    return WaylandSign::NoSign;
}

SessionEnvironment sessionEnvironment() {
    return SessionEnvironment{std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")};
}

const char* waylandSignText(WaylandSign sign) {
    switch (sign) {
        case WaylandSign::XwaylandExtension: return "the X server is XWayland: it has the XWAYLAND extension";
        case WaylandSign::XwaylandOutputs: return "the X server is XWayland: its screens are XWAYLAND outputs";
        case WaylandSign::XwaylandVendor: return "the X server is XWayland, as its vendor string says";
        case WaylandSign::WaylandDisplay: return "WAYLAND_DISPLAY is set and no X server answers";
        case WaylandSign::SessionType: return "XDG_SESSION_TYPE is wayland and no X server answers";
        case WaylandSign::NoSign: break;
    }
    // NoSign has no words, so its text is empty.
    return "";
}

void sayLockRefused(WaylandSign sign, bool noSessionLock, bool desktopLocked) {
    std::fprintf(stderr,
                 "karvelo98: this desktop cannot be locked by karvelo98: it is a Wayland session (%s)%s, where an X "
                 "program can neither hold the keyboard and the pointer nor cover the desktop's own windows; "
                 "%s\n",
                 waylandSignText(sign), noSessionLock ? kNoSessionLockText : "",
                 desktopLocked ? "it was locked with the desktop's own lock screen instead, which the desktop's own "
                                 "password ends"
                               : "nothing was locked");
}

}  // namespace forms::x11
