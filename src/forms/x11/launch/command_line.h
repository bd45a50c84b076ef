#pragma once
// The command line as the program reads it, and keeping an auto-start password out of sight.
// Apart from joinArguments these run in the launcher, before the C++ runtime is loaded: plain
// C strings only.
#include <cstddef>
#include <string>

namespace forms::x11 {

// The text after the program's name: the arguments joined with single blanks.
std::size_t joinedLength(int argc, char** argv);
// Writes it to out, which has room for joinedLength + 1 characters (a NUL ends it).
void joinArgumentsInto(int argc, char** argv, char* out);
inline std::string joinArguments(int argc, char** argv) {
    std::string line(joinedLength(argc, argv), '\0');
    joinArgumentsInto(argc, argv, line.data());
    return line;
}

// An auto-start line ("\" password "\" ...) shows its password to anyone listing processes.
// Rewrites the argument memory so the visible command line keeps everything but the password.
// Returns whether a password was blanked.
bool blankAutoStartPassword(int argc, char** argv);

// Whether an auto-start line asks for a lock screen straight away (mode "a" or "b": the last
// character of its third field). Only a hint for putting up the first frame early: what the
// program shows is decided by its handlers, and the backend follows them.
bool autoStartLocks(const char* line);

// Whether an auto-start line's password or marquee is longer than a lock may have
// (lock_limits.h): such a start is refused before anything is shown.
bool autoStartTooLong(const char* line);
// The line said when it is.
inline constexpr const char* kTooLongLine =
    "karvelo98: the password or the marquee text is longer than 65536 bytes; nothing is locked\n";

}  // namespace forms::x11
