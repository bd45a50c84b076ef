// A Wayland session is known by the X server's own word first, by the environment only when no
// X server answers.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "forms/x11/session/wayland_session.h"

namespace {

using forms::x11::ServerWord;
using forms::x11::SessionEnvironment;
using forms::x11::WaylandSign;
using forms::x11::waylandSession;

// This vendor string names no XWayland, so only the flags and the environment can decide the cases
// that use it.
constexpr const char* kXorg = "The X.Org Foundation";

// Whenever a ServerWord is given, the environment never changes the result. The stale-variable
// case and the null-vendor case both give NoSign despite a Wayland environment. Only with no
// server do the variables count.
TEST(WaylandSession, TheServersWordWinsOverTheEnvironment) {
    struct Case {
        const char* what;
        std::optional<ServerWord> server;
        SessionEnvironment environment;
        WaylandSign expected;
    };
    // Both variables are absent.
    const SessionEnvironment none{};
    // The first field is WAYLAND_DISPLAY and the second the session type, as the no-server cases
    // below use them.
    const SessionEnvironment wayland{"wayland-0", "wayland"};
    // Each server sign is set alone here, so no case settles which of two signs wins. The vendor
    // is matched without regard to case. Without a server, an empty WAYLAND_DISPLAY counts as
    // unset, and only the session type "wayland" is a sign.
    const std::vector<Case> cases = {
        {"an X server, nothing in the environment", ServerWord{false, false, kXorg}, none, WaylandSign::NoSign},
        {"an X server with a stale WAYLAND_DISPLAY and session type: it still locks",
         ServerWord{false, false, kXorg}, wayland, WaylandSign::NoSign},
        {"XWayland with its extension, no variables", ServerWord{true, false, kXorg}, none,
         WaylandSign::XwaylandExtension},
        {"XWayland known by its outputs, no variables", ServerWord{false, true, kXorg}, none,
         WaylandSign::XwaylandOutputs},
        {"XWayland by its outputs, in a Wayland environment", ServerWord{false, true, kXorg}, wayland,
         WaylandSign::XwaylandOutputs},
        {"a vendor string naming XWayland, in any case", ServerWord{false, false, "The XWAYLAND project"}, none,
         WaylandSign::XwaylandVendor},
        {"a server that gives no vendor string", ServerWord{false, false, nullptr}, wayland, WaylandSign::NoSign},
        {"no X server, WAYLAND_DISPLAY set", std::nullopt, {"wayland-1", nullptr}, WaylandSign::WaylandDisplay},
        {"no X server, WAYLAND_DISPLAY empty", std::nullopt, {"", nullptr}, WaylandSign::NoSign},
        {"no X server, session type wayland", std::nullopt, {nullptr, "wayland"}, WaylandSign::SessionType},
        {"no X server, session type x11", std::nullopt, {nullptr, "x11"}, WaylandSign::NoSign},
        {"no X server, session type tty", std::nullopt, {"", "tty"}, WaylandSign::NoSign},
        {"no X server, nothing in the environment", std::nullopt, none, WaylandSign::NoSign},
    };
    for (const Case& c : cases) {
        // An empty optional becomes a null pointer, which stands for no X server answering.
        const ServerWord* server = c.server ? &*c.server : nullptr;
        EXPECT_EQ(waylandSession(server, c.environment), c.expected) << c.what;
    }
}

}  // namespace
