#include "forms/win32/launch/command_line_copies.h"

#include <cstring>
#include <string_view>

#include "forms/win32/launch/command_line.h"

#include <windows.h>
// The C runtime's own copies of the command line (after <windows.h>).
#include <corecrt_startup.h>

namespace forms::win32 {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Everything after the program's name, found as commandTailStart finds it (quotes and blanks
// are the same bytes in every ANSI code page, and no lead byte's partner is one of them).
void blankTail(char* line) {
    if (!line) return;
    char* at = line;
    if (*at == '"') {
        char* close = std::strchr(at + 1, '"');
        at = close ? close + 1 : at + std::strlen(at);
    } else {
        while (*at && !isBlank(*at)) ++at;
    }
    for (; *at; ++at) *at = ' ';
}

void blankTail(wchar_t* line) {
    if (!line) return;
    const std::u16string_view view(reinterpret_cast<const char16_t*>(line));
    for (std::size_t i = commandTailStart(view); i < view.size(); ++i) line[i] = L' ';
}

}  // namespace

void blankCommandLineCopies(int argc, char** argv) {
    wchar_t* wide = GetCommandLineW();
    const std::u16string_view line(reinterpret_cast<const char16_t*>(wide));
    const std::size_t tail = commandTailStart(line);
    const Span password = autoStartPassword(line.substr(tail));
    for (std::size_t i = 0; i < password.length; ++i) wide[tail + password.start + i] = L' ';
    blankTail(GetCommandLineA());
    blankTail(_acmdln);
    blankTail(_wcmdln);
    for (int i = 1; i < argc; ++i)
        if (argv[i]) SecureZeroMemory(argv[i], std::strlen(argv[i]));
}

}  // namespace forms::win32
