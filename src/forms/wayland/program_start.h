#pragma once
// The program's start on the Wayland module's two runs (native and beside an X server): the
// lock handed over by a guard, or the command line.
#include "forms/wayland/wayland_start.h"
#include "startup/program.h"

namespace forms::wayland {

void startProgram(karvelo::Program& program, const WaylandStart& start);

}  // namespace forms::wayland
