#pragma once
// What the Wayland program does the same with or without an X server beside it: starting the
// program as the launcher was asked (the launcher's copies of the line and of a resumed lock
// wiped once the program has its own), and keeping its guard told the lock up now
// (forms/posix/session_guard_link.h).
#include <memory>

#include "forms/posix/session_guard_link.h"

namespace karvelo {
class Program;
}

namespace forms::wayland {

class Loop;
class WaylandBackend;
struct WaylandStart;

void startProgram(karvelo::Program& program, const WaylandStart& start);

class GuardFollow {
public:
    // guardFd: the guard that started this program (-1: one is started at the first lock).
    GuardFollow(int guardFd, karvelo::Program& program, WaylandBackend& backend, Loop& loop);
    ~GuardFollow();
    GuardFollow(const GuardFollow&) = delete;
    GuardFollow& operator=(const GuardFollow&) = delete;

    // After every sync: the lock screen up now, or none.
    void follow();
    // The program has ended: unless it ended abnormally (a fault, or the compositor dropped it
    // under a lock screen: the guard then brings the lock back), the guard is told it was an
    // ordinary end.
    void ended(bool abnormally);

private:
    void watch();

    karvelo::Program& program_;
    WaylandBackend& backend_;
    Loop& loop_;
    forms::posix::SessionGuardLink link_;
    int watched_ = -1;
};

}  // namespace forms::wayland
