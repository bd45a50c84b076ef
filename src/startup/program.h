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
    // Whether a lock screen is shown (the normal lock screen or the screen-saver lock).
    bool lockScreenShown();
    // Ends the program as every other end does (the session ending).
    void endFromOutside();
    // A termination signal (its number, and its name without "SIG"). Outside a lock screen an ordinary end. Under one only
    // the password gives the desktop back: the program ends leaving the lock standing for
    // what brings it back (its guard; on Wayland the compositor keeps the session locked
    // meanwhile), and says so on stderr.
    void endOnSignal(int signo, const char* name);
    // The process's exit status once the program has ended: 0 for an ordinary end, 70 when
    // an internal fault ended it (the desktop was given back all the same), 128 plus the
    // signal's number when a termination signal ended it leaving its lock standing.
    int exitStatus() const;

private:
    forms::Engine engine_;
    int leftBySignal_ = 0;
};

}  // namespace karvelo
