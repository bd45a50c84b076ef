#pragma once
// What the session lock's last resort (karvelo98-last-resort) tells the guard that started it:
// one byte on their socket pair, then it ends. Its end without a word is an abnormal end.
//   karvelo98-last-resort --guard-fd M
// M: its end of the socket pair the guard made. Once private it passes the guard a pair of its
// own on it, and the lock's record (x11/shared/resume_record.h) comes on that pair alone, which
// both use from then on.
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
