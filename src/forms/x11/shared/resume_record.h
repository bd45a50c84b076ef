#pragma once
// The lock handed to a restarted program: mode, password and marquee, each text preceded by
// its length, on a descriptor the guard opens for it (never on a command line, and a
// backslash in a password survives). Plain C: the launcher reads it before the C++ runtime is
// loaded, the guard writes it.
#include <cstddef>
#include <cstdint>

namespace forms::x11 {

struct ResumeRecord {
    char mode = 0;             // 'a' or 'b'
    char* password = nullptr;  // malloc'd, NUL-terminated (the length is the true one)
    std::uint32_t passwordLength = 0;
    char* marquee = nullptr;
    std::uint32_t marqueeLength = 0;
};

// Writes the record to fd (a memory file: it never blocks). Returns whether all of it went.
bool writeResumeRecord(int fd, char mode, const char* password, std::uint32_t passwordLength, const char* marquee,
                       std::uint32_t marqueeLength);
// Reads a whole record from fd; false (and nothing allocated) when it is short or malformed.
bool readResumeRecord(int fd, ResumeRecord& out);
// Wipes the password and frees both texts.
void freeResumeRecord(ResumeRecord& record);

}  // namespace forms::x11
