#include "forms/x11/launch/command_line.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "forms/x11/shared/lock_limits.h"
#include "startup/auto_start_line.h"

namespace forms::x11 {

std::size_t joinedLength(int argc, char** argv) {
    std::size_t length = 0;
    for (int i = 1; i < argc; ++i) length += std::strlen(argv[i]) + (i > 1 ? 1 : 0);
    return length;
}

void joinArgumentsInto(int argc, char** argv, char* out) {
    for (int i = 1; i < argc; ++i) {
        if (i > 1) *out++ = ' ';
        const std::size_t length = std::strlen(argv[i]);
        std::memcpy(out, argv[i], length);
        out += length;
    }
    *out = '\0';
}

bool autoStartLocks(const char* line) {
    const char mode = karvelo::autoStartModeLetter(karvelo::splitAutoStartLine(std::string_view(line)));
    return mode == 'a' || mode == 'b';
}

static_assert(kMaxLockText == 65536, "the refusal's line names the limit");

bool autoStartTooLong(const char* line) {
    const auto fields = karvelo::splitAutoStartLine(std::string_view(line));
    return fields.password.size() > kMaxLockText || fields.marquee.size() > kMaxLockText;
}

bool blankAutoStartPassword(int argc, char** argv) {
    if (argc < 2) return false;
    const std::size_t length = joinedLength(argc, argv);
    char* line = static_cast<char*>(std::malloc(length + 1));
    if (!line) return false;
    joinArgumentsInto(argc, argv, line);
    const auto fields = karvelo::splitAutoStartLine(std::string_view(line, length));
    if (fields.password.empty()) {
        std::free(line);
        return false;
    }
    const std::size_t passwordEnd = fields.kPasswordStart + fields.password.size();

    // The kernel shows the arguments as one block of NUL-terminated strings; when they lie
    // back to back (as exec lays them), the whole block is rewritten and its tail zeroed:
    // the backslash, then everything from the end of the password on.
    bool contiguous = true;
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i + 1] != argv[i] + std::strlen(argv[i]) + 1) contiguous = false;
    if (contiguous) {
        char* block = argv[1];
        std::memset(block, 0, length + 1);
        block[0] = '\\';
        std::memcpy(block + 1, line + passwordEnd, length - passwordEnd);
        std::free(line);
        return true;
    }
    // Otherwise every character of the password is zeroed where it stands.
    std::size_t position = 0;
    for (int i = 1; i < argc; ++i) {
        const std::size_t wordLength = std::strlen(argv[i]);
        for (std::size_t k = 0; k < wordLength; ++k)
            if (position + k >= 1 && position + k < passwordEnd) argv[i][k] = '\0';
        position += wordLength + 1;
    }
    std::free(line);
    return true;
}

}  // namespace forms::x11
