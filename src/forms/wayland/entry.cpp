// The full Wayland module's entry: any start on a compositor that offers a session lock. The
// lock screens are the session lock; the other forms are X windows where an X server answers
// (hybrid_run.h).
#include "forms/wayland/hybrid_run.h"
#include "forms/wayland/session_lock_run.h"
#include "forms/wayland/wayland_start.h"

extern "C" int karvelo98_run_wayland(const forms::wayland::WaylandStart* start) {
    return forms::wayland::enterModule(start, &forms::wayland::runHybridIfXAnswers);
}
