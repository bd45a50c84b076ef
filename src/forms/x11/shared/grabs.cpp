/*
 * Holds one X connection's keyboard and pointer grabs and tells on stderr when another client
 * keeps them from it. takeKeyboard and takePointer mark the device wanted before they try, so a
 * failed grab leaves it refused (wanted but not held) until a later call succeeds. release and
 * forget clear both flags, so a device let go is neither wanted nor refused. report is called
 * after the tries and moves each device's two SayOnce lines: a refusal is written once while it
 * lasts, and its end once when the grab comes back.
 */
#include "forms/x11/shared/grabs.h"

#include <initializer_list>

namespace forms::x11 {
namespace {
constexpr char kKeyboardRefused[] =
    "karvelo98: another program holds the keyboard; the screen stays covered and the lock keeps trying to take it\n";
constexpr char kKeyboardHeld[] = "karvelo98: the lock holds the keyboard now\n";
constexpr char kPointerRefused[] =
    "karvelo98: another program holds the pointer; the screen stays covered and the lock keeps trying to take it\n";
constexpr char kPointerHeld[] = "karvelo98: the lock holds the pointer now\n";
}  // namespace

InputGrabs::InputGrabs(Display* display)
    : display_(display), keyboard_(kKeyboardRefused, kKeyboardHeld), pointer_(kPointerRefused, kPointerHeld) {}

bool InputGrabs::takeKeyboard(Window window, bool ownerEvents, bool again) {
    // Set before the grab is tried, so a failure still counts as wanted: that is what refused()
    // and report read.
    keyboard_.wanted_ = true;
    // Without again, a grab already held is taken as still held and no request is sent. With again
    // it is made anew, and the server replaces this client's own grab.
    if (keyboard_.held_ && !again) return true;
    keyboard_.held_ = XGrabKeyboard(display_, window, ownerEvents ? True : False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
    return keyboard_.held_;
}

bool InputGrabs::takePointer(Window window, bool ownerEvents, bool again) {
    pointer_.wanted_ = true;
    if (pointer_.held_ && !again) return true;
    // Confined to the default screen, where every grab window is: the pointer does not wander
    // to another screen, whose cover takes no input.
    pointer_.held_ = XGrabPointer(display_, window, ownerEvents ? True : False, kGrabPointerMask, GrabModeAsync,
                                  GrabModeAsync, DefaultRootWindow(display_), 0L, CurrentTime) == GrabSuccess;
    return pointer_.held_;
}

void InputGrabs::releaseKeyboard() {
    if (keyboard_.held_) XUngrabKeyboard(display_, CurrentTime);
    forgetKeyboard();
}

void InputGrabs::releasePointer() {
    if (pointer_.held_) XUngrabPointer(display_, CurrentTime);
    forgetPointer();
}

void InputGrabs::report(bool lockUp) {
    for (DeviceGrab* device : {&keyboard_, &pointer_}) {
        if (!lockUp) {
            // The lock went away while the grab was refused: nothing is left to take.
            device->refusedLine_.over();
            device->heldLine_.over();
        } else if (device->refused()) {
            device->refusedLine_.say();
            device->heldLine_.over();
        } else if (device->refusedLine_.said() && device->held_) {
            device->heldLine_.say();
            device->refusedLine_.over();
        }
    }
}

}  // namespace forms::x11
