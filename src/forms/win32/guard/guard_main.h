#pragma once
// The lock guard: the same executable started by the program with a pipe and a handle to the
// program in its environment (guard_link.h). It runs no form and loads no window.

namespace forms::win32 {

// Runs the guard when this process was started as one and returns its exit status;
// -1 when this process is the program.
int runGuardIfAsked();

}  // namespace forms::win32
