#pragma once
// What the guard and the program both need to start the other: the path of the one executable
// both run. (How often a start may be made is the lock core's StartLimit.)
#include <windows.h>

namespace forms::win32 {

// This process's executable; false when its path does not fit.
bool ownExecutable(wchar_t (&path)[MAX_PATH]);

}  // namespace forms::win32
