#pragma once
// The program on a backend: the engine, the five forms made known by name, the desktop
// given back on every end, and the start-up procedure. Each platform's entry point makes
// its backend, then a Program on it, starts it and runs its own event loop.
#include <optional>
#include <string>

#include "forms/engine.h"
#include "startup/startup.h"

namespace karvelo {

inline constexpr int kExitInternalFault = 70;

class Program {
public:
    Program(forms::Backend& backend, std::string commandLine);
    forms::Engine& engine() { return engine_; }
    // Runs Main, then lets the first activations happen.
    void start();
    // Starts as an auto-start line of these fields would (a lock brought back after the program
    // before it ended abnormally).
    void startResumed(const Module1::AutoStartFields& fields);
    // The lock screen up now, as the fields that would bring the same lock back: the normal
    // lock screen (mode a, its password), else the screen-saver lock (mode b, its password),
    // with the marquee; nullopt when neither is shown. Loads no form.
    std::optional<Module1::AutoStartFields> lockSnapshot();
    // Ends the program as every other end does (a termination signal, the session ending).
    void endFromOutside();
    // The process's exit status once the program has ended: 0 for an ordinary end, 70 when
    // an internal fault ended it (the desktop was given back all the same).
    int exitStatus() const;

private:
    forms::Engine engine_;
};

}  // namespace karvelo
