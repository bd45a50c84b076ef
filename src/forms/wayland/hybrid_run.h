#pragma once
// The program where an X server (XWayland) answers beside a compositor with a session lock:
// the ordinary forms (options dialog, more options, ready window, message boxes) are X
// windows as on any X session, the lock screens the compositor's session lock.
#include "forms/wayland/session_lock_run.h"

namespace forms::wayland {

// Runs the program so and returns its status; nullopt (nothing done) when no X server answers.
// The full module's OrdinaryRun.
std::optional<int> runHybridIfXAnswers(Connection& connection, forms::x11::SignalPipe& signals,
                                       const WaylandStart& start);

}  // namespace forms::wayland
