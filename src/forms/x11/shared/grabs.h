#pragma once
// The lock's hold on keyboard and pointer. Every part that takes them (the launcher's first
// frame, the program, the guard) takes them here, on the same terms: one event mask for the
// pointer, and the pointer confined to the default screen, so that one part's grab
// replaces another's (a grab again by the same client replaces the first) without a moment in
// between. For each device: whether it is held, whether it is wanted and another client has it
// (refused), and whether that was said. Plain Xlib, no exceptions: linked into all three.
#include <X11/Xlib.h>

#include "forms/x11/shared/say_once.h"

namespace forms::x11 {

// Clicks, moves and crossings: with owner events our own windows get theirs as usual and the
// rest comes to the grab window, where nothing answers it.
inline constexpr unsigned int kGrabPointerMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

class DeviceGrab {
public:
    DeviceGrab(const char* refusedLine, const char* heldLine) : refusedLine_(refusedLine), heldLine_(heldLine) {}

    bool held() const { return held_; }
    bool wanted() const { return wanted_; }
    bool refused() const { return wanted_ && !held_; }

private:
    friend class InputGrabs;
    bool wanted_ = false;
    bool held_ = false;
    SayOnce refusedLine_;
    SayOnce heldLine_;
};

class InputGrabs {
public:
    explicit InputGrabs(Display* display);
    InputGrabs(const InputGrabs&) = delete;
    InputGrabs& operator=(const InputGrabs&) = delete;

    // Takes the device on `window` unless held (`again`: anew, something of ours, a menu or a
    // window gone, may have ended it). ownerEvents: our own windows get their input as usual.
    // Another client holding it makes the grab fail: the caller tries again later.
    bool takeKeyboard(Window window, bool ownerEvents, bool again = false);
    bool takePointer(Window window, bool ownerEvents, bool again = false);
    void releaseKeyboard();
    void releasePointer();
    // Forgets a grab without letting it go: the server lets go with the connection, or another
    // holder on the same terms has replaced it.
    void forgetKeyboard() { keyboard_.wanted_ = keyboard_.held_ = false; }
    void forgetPointer() { pointer_.wanted_ = pointer_.held_ = false; }

    const DeviceGrab& keyboard() const { return keyboard_; }
    const DeviceGrab& pointer() const { return pointer_; }
    // While a lock is up, says once on stderr that another program keeps a wanted grab from
    // it, and once that the lock has it again; with no lock up, a refusal is over.
    void report(bool lockUp);

private:
    Display* display_;
    DeviceGrab keyboard_;
    DeviceGrab pointer_;
};

}  // namespace forms::x11
