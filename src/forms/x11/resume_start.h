#pragma once
// The program's start in a module the launcher loaded (the X11 program and the Wayland one):
// with the lock a guard handed over, which is wiped once the program has it, or from the
// command line.
#include "forms/x11/shared/resume_record.h"
#include "startup/program.h"

namespace forms::x11 {

void startProgram(karvelo::Program& program, ResumeRecord* resume);

}  // namespace forms::x11
