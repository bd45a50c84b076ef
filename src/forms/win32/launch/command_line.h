#pragma once
// The program's command line as the forms engine hands it over: the raw text after the
// program's name, not split into arguments and not unquoted.
#include <cstddef>
#include <string_view>

namespace forms::win32 {

// Where the text after the program's name starts in a raw Windows command line. The name
// ends at its closing quote when it is quoted, else at the first blank; the blanks (spaces
// and tabs) after it are skipped as well.
std::size_t commandTailStart(std::u16string_view line);

// The characters of an auto-start line's password (between its first and second backslash)
// within a command tail; length 0 when the tail is no auto-start line.
struct Span {
    std::size_t start = 0;
    std::size_t length = 0;
};
Span autoStartPassword(std::u16string_view tail);

// Whether an auto-start line (UTF-8) asks for a password or a marquee longer than a lock may
// carry (lock/lock_limits.h): the guard could not be told such a lock whole, so it is refused
// before anything is shown.
bool autoStartTooLong(std::string_view line);
// What the refusal says.
inline constexpr char kTooLongLine[] =
    "karvelo98: the password or the marquee text is longer than 65536 bytes; nothing is locked";

}  // namespace forms::win32
