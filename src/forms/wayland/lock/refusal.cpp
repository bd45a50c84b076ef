/*
 * Gives the words said when the compositor refuses or ends the session lock, one wording for
 * standard error and one for a message box, each chosen by whether the compositor had said locked
 * first; also the line said when no X server can show the dialogs.
 */
#include "forms/wayland/lock/refusal.h"

#include <cstdio>

namespace forms::wayland {

// wasLocked true: the compositor ended a lock it had granted; false: it refused from the start, so
// nothing was locked.
const char* refusalLine(bool wasLocked) {
    if (wasLocked)
        return "karvelo98: the compositor ended the session lock before the password was typed (it gave the lock to "
               "another screen locker, or unlocked the session its own way); karvelo98 ends\n";
    return "karvelo98: this desktop cannot be locked by karvelo98 now: the compositor refused the session lock "
           "(another screen locker holds the session, or the compositor allows karvelo98 none); nothing was locked\n";
}

// Only writes the line; the exit status is left to the caller.
void sayLockRefused(bool wasLocked) { std::fputs(refusalLine(wasLocked), stderr); }

std::string refusalBoxText(bool wasLocked) {
    if (wasLocked)
        return "The compositor ended the session lock before the password was typed: it gave the lock to another "
               "screen locker, or unlocked the session its own way.\n\nKarvelo 98 ends.";
    return "This desktop cannot be locked by Karvelo 98 now.\n\nThe compositor refused the session lock: another "
           "screen locker holds the session, or the compositor allows Karvelo 98 none.\n\nNothing was locked.";
}

void sayNoDialogs() {
    std::fputs("karvelo98: cannot show its windows: this is a Wayland session with no X server (XWayland) to show "
               "them on, and karvelo98 draws only its lock screens on Wayland itself; an auto-start line still locks "
               "(see karvelo98(1))\n",
               stderr);
}

}  // namespace forms::wayland
