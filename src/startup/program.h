#pragma once
// The program on a backend: the engine, the five forms made known by name, the desktop
// given back on every end, and the start-up procedure. Each platform's entry point makes
// its backend, then a Program on it, starts it and runs its own event loop.
#include <string>

#include "forms/engine.h"

namespace karvelo {

inline constexpr int kExitInternalFault = 70;

class Program {
public:
    Program(forms::Backend& backend, std::string commandLine);
    forms::Engine& engine() { return engine_; }
    // Runs Main, then lets the first activations happen.
    void start();
    // Ends the program as every other end does (a termination signal, the session ending).
    void endFromOutside();
    // The process's exit status once the program has ended: 0 for an ordinary end, 70 when
    // an internal fault ended it (the desktop was given back all the same).
    int exitStatus() const;

private:
    forms::Engine engine_;
};

}  // namespace karvelo
