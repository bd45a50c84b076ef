#pragma once
// Who waits for the lock to hold: the launcher's parent when the program detached
// (--daemonize), and an idle tool that holds the machine's sleep until it does (xss-lock
// --transfer-sleep-lock names its descriptor in XSS_SLEEP_LOCK_FD). Both are told by a
// descriptor, at the one moment the lock holds: the screen covered, keyboard and pointer held
// (X11, with the guard behind it), or the compositor's `locked` with every output covered
// (Wayland). Plain C: the launcher fills it before the C++ runtime is loaded, and the modules
// tell it.
namespace forms::x11 {

struct LockHeldSignal {
    int detachedParent = -1;  // the child's end of the pair with the waiting parent; one byte:
                              // return 0
    int sleepLock = -1;       // closed: the idle tool lets the machine sleep
};

// Takes the descriptor XSS_SLEEP_LOCK_FD names, when it is an open one above the standard
// three and not `reserved`: close-on-exec from here, so that neither the guard nor anything
// it starts keeps sleep waiting. The variable is removed either way (a lock the guard brings
// back must not close whatever descriptor then has that number). -1: none, or a bogus value.
int takeSleepLockDescriptor(int reserved);

// Tells whoever waits that the lock holds; each descriptor once.
void tellLockHeld(LockHeldSignal& signal);

}  // namespace forms::x11
