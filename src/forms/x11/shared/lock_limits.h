#pragma once
// How many screens and lock windows the lock's parts keep track of, the same in all three
// binaries: fixed arrays in the launcher and the guard (which allocate as little as they can),
// and the bound of what the guard is told. A display with more screens has its first ones
// covered before the program is up, and all of them by the program.
#include "lock/lock_limits.h"

namespace forms::x11 {

inline constexpr int kMaxScreens = 16;
inline constexpr unsigned kMaxLockWindows = 256;
// The longest password, and the longest marquee: the one limit of every platform's lock.
inline constexpr unsigned kMaxLockText = lock::kMaxLockText;

}  // namespace forms::x11
