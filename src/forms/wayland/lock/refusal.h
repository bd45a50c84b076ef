#pragma once
// What is said when the compositor ends or refuses the session lock: the lock never pretends,
// so the program says why on standard error and ends with the refusal's status.
#include <string>

namespace forms::wayland {

// The exit status: the service (a session lock) is not to be had (EX_UNAVAILABLE), the same
// as a lock refused on a Wayland session without one.
inline constexpr int kExitLockRefused = 69;

// wasLocked: the compositor had said locked before it finished the lock.
const char* refusalLine(bool wasLocked);
void sayLockRefused(bool wasLocked);
// The same in a message box.
std::string refusalBoxText(bool wasLocked);

// An ordinary start with no X server to show its dialogs on: what is said, and the status.
inline constexpr int kExitNoDialogs = 3;
void sayNoDialogs();

}  // namespace forms::wayland
