#pragma once
// How many screens and lock windows the lock's parts keep track of, the same in all three
// binaries: fixed arrays in the launcher and the guard (which allocate as little as they can),
// and the bound of what the guard is told. A display with more screens has its first ones
// covered before the program is up, and all of them by the program.
namespace forms::x11 {

inline constexpr int kMaxScreens = 16;
inline constexpr unsigned kMaxLockWindows = 256;
// The longest password, and the longest marquee, a lock may have: as long as anyone types, and
// room to spare. A lock asked for with a longer one is refused at the start, before anything is
// shown, so that the guard, which reads no more than this, always knows the lock it brings back.
inline constexpr unsigned kMaxLockText = 64 * 1024;

}  // namespace forms::x11
