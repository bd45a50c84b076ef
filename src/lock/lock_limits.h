#pragma once
// The bounds of a lock, the same on every platform and in every process that carries one (the
// program, its guard, a launcher that reads a lock back): a lock asked for beyond them is
// refused at its start, before anything is shown, so whatever stands behind a lock always
// knows the whole of it.
#include <cstdint>

namespace lock {

// The longest password, and the longest marquee, a lock may have: as long as anyone types,
// and room to spare.
inline constexpr std::uint32_t kMaxLockText = 64 * 1024;
// What a platform keeps of the desktop as it was before the lock, to put back at its end.
inline constexpr std::uint32_t kMaxRestoreBytes = 64;

}  // namespace lock
