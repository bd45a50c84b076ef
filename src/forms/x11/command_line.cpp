#include "forms/x11/command_line.h"

#include <cstring>

namespace forms::x11 {

std::string joinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

bool autoStartLocks(const std::string& line) {
    if (line.empty() || line[0] != '\\') return false;
    const std::size_t second = line.find('\\', 1);
    if (second == std::string::npos) return false;
    const std::size_t third = line.find('\\', second + 1);
    if (third == std::string::npos) return false;
    const std::size_t fourth = line.find('\\', third + 1);
    const std::size_t end = fourth == std::string::npos ? line.size() : fourth;
    if (end == third + 1) return false;
    // A multi-byte character never ends in an ASCII byte, so the last byte is the last character.
    const char mode = line[end - 1];
    return mode == 'a' || mode == 'b';
}

bool blankAutoStartPassword(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string line = joinArguments(argc, argv);
    if (line.empty() || line[0] != '\\') return false;
    const std::size_t end = line.find('\\', 1);
    const std::size_t passwordEnd = end == std::string::npos ? line.size() : end;
    if (passwordEnd <= 1) return false;
    const std::string shown = "\\" + (end == std::string::npos ? std::string() : line.substr(end));

    // The kernel shows the arguments as one block of NUL-terminated strings; when they lie
    // back to back (as exec lays them), the whole block is rewritten and its tail zeroed.
    bool contiguous = true;
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i + 1] != argv[i] + std::strlen(argv[i]) + 1) contiguous = false;
    if (contiguous) {
        char* block = argv[1];
        const std::size_t size = line.size() + 1;
        std::memset(block, 0, size);
        std::memcpy(block, shown.data(), shown.size());
        return true;
    }
    // Otherwise every character of the password is zeroed where it stands.
    std::size_t position = 0;
    for (int i = 1; i < argc; ++i) {
        const std::size_t length = std::strlen(argv[i]);
        for (std::size_t k = 0; k < length; ++k)
            if (position + k >= 1 && position + k < passwordEnd) argv[i][k] = '\0';
        position += length + 1;
    }
    return true;
}

}  // namespace forms::x11
