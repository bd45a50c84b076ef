#pragma once
// What the session lock's last resort (karvelo98-last-resort) tells the guard that started it:
// one byte on their socket pair, then it ends. Its end without a word is an abnormal end.
//   karvelo98-last-resort --lock-fd N --guard-fd M
// N: a memory file holding the lock's encoded record (lock/lock_record.h), read once and closed;
// M: its end of the socket pair.
namespace forms::guard {

// The password was typed and the compositor has given the session back.
inline constexpr char kLastResortEnded = 'R';
// The compositor ended the lock its own way after it was up: the session is not the guard's
// to hold any more.
inline constexpr char kLastResortFinished = 'F';
// The compositor would not lock (another locker holds the session, or no session lock offered).
inline constexpr char kLastResortRefused = 'N';
// No compositor answers: nothing is left to lock.
inline constexpr char kLastResortNoCompositor = 'G';

// The helper's file name, beside the guard's own.
inline constexpr const char* kLastResortName = "karvelo98-last-resort";

}  // namespace forms::guard
