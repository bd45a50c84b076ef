#pragma once
// The lock the launcher's first frame stands for, told to the guard it has just started. The
// program tells its guard each lock screen once it is up, but loading the module and running
// the handlers takes a while; a program killed in that while would otherwise leave the guard
// nothing to bring back. Plain C: runs in the launcher.
#include "forms/x11/launch/early_cover.h"

namespace forms::x11 {

// Tells the guard at `socket` the lock an auto-start line asks for (its fields, as a lock
// brought back starts from them) and the first frame's windows to stand its cover below.
// False when the line asks for no lock screen, nothing is up or the guard could not be told.
bool tellGuardFirstLock(int socket, Display* display, const EarlyCover& cover, const char* line);

}  // namespace forms::x11
