#pragma once
// The guard's own password prompt, for a lock that cannot be brought back (its program keeps
// failing to start): a line on the guard's cover asking for the password and Enter, a star per
// character typed, keyboard only. The password is compared as the restarted lock would compare
// it (exactly, case and all), each check waiting as the lock screens' checks wait after a few
// wrong tries, through the same gate (lock/check_gate.h). Only keys the server itself reports count: an event
// another client sent (send_event) is no key.
#include <X11/Xlib.h>

#include <cstdint>

#include "lock/check_gate.h"
#include "lock/held_lock.h"
#include "forms/x11/guard/typed_line.h"

namespace forms::x11::guard {

class Prompt {
public:
    Prompt(Display* display, const lock::HeldLock& secret) : display_(display), secret_(secret) {}
    ~Prompt();
    Prompt(const Prompt&) = delete;
    Prompt& operator=(const Prompt&) = delete;

    // Shows the prompt on `cover` (a window of the default screen, kept on top by the guard);
    // false when it cannot be (no memory for what is typed).
    bool show(Window cover);
    bool shown() const { return lockScreen_ != 0; }
    // Whether the guard holds the keyboard: while it does not, what is typed goes to another
    // program, and the prompt asks for no password but says so instead.
    void keyboardHeld(bool held);
    // A key or an exposure; true when the right password has been checked.
    bool onEvent(const XEvent& event, std::int64_t now);
    // A check that was waiting for its time runs now if due; true when it was the right password.
    bool onTime(std::int64_t now);
    // When a waiting check is due; -1 when none waits.
    std::int64_t dueAt() const { return gate_.dueAt(); }

private:
    enum class Showing { Asking, Waiting, Wrong };
    bool check(std::int64_t now);
    void draw();
    void line(int row, const char* text, int length);

    Display* display_;
    const lock::HeldLock& secret_;
    Window lockScreen_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    TypedLine typed_;
    // The guard's loop wakes for a waiting check by its poll timeout (dueAt), so the gate's
    // timer has nothing to arm.
    struct PollDue final : lock::CheckTimer {
        void armAt(std::int64_t) override {}
        void disarm() override {}
    } pollDue_;
    lock::CheckGate<bool> gate_{pollDue_};
    Showing status_ = Showing::Asking;
    bool keyboardHeld_ = true;
};

}  // namespace forms::x11::guard
