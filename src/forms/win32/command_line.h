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

}  // namespace forms::win32
