#pragma once
// Supplied by the backend the program is built with: makes the backend, starts the Program
// on it and runs the event loop until the program ends. Returns the process's exit status.
namespace karvelo {
int platformMain(int argc, char** argv);
}
