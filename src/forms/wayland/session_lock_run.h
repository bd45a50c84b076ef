#pragma once
// The start both Wayland modules share: the compositor asked whether it offers the session
// lock, the termination signals taken, and the program run on the session lock alone (no X
// server: only the lock screens can be shown). The lock module (karvelo98-wayland-lock.so)
// is this and nothing more, so a lock line loads no toolkit; the full module
// (karvelo98-wayland.so) hands the other starts to the X server where one answers.
#include <optional>

namespace forms::x11 {
class SignalPipe;
}

namespace forms::wayland {

class Connection;
struct WaylandStart;

// Runs a start that is not a lock line where it can (the full module: its dialogs on the X
// server); nullopt to run it on the session lock alone.
using OrdinaryRun = std::optional<int> (*)(Connection&, forms::x11::SignalPipe&, const WaylandStart&);

// A module's entry: runs the program to its end and returns its status, or kNoSessionLock or
// kNoCompositor having touched nothing. Throws nothing (the launcher has no C++ runtime).
int enterModule(const WaylandStart* start, OrdinaryRun ordinary) noexcept;

}  // namespace forms::wayland
