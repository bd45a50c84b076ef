// The lock module's entry: a lock line, or a lock a guard brings back. It shows nothing but a
// lock screen, so it links no toolkit and no X client library of its own; the launcher loads
// it instead of the full module to put the lock up sooner and with less memory.
#include "forms/wayland/session_lock_run.h"
#include "forms/wayland/wayland_start.h"

extern "C" int karvelo98_run_wayland(const forms::wayland::WaylandStart* start) {
    return forms::wayland::enterModule(start, nullptr);
}
