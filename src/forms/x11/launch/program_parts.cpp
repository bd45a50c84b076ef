/*
 * Finds one of the program's other files relative to the running executable's folder. It looks
 * first under KARVELO98_PARTS_FROM_BIN and then directly beside the executable. For example, with
 * /usr/bin/karvelo98 and the default, the first try is /usr/bin/../lib/karvelo98/karvelo98-guard.
 */
#include "forms/x11/launch/program_parts.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifndef KARVELO98_PARTS_FROM_BIN
#define KARVELO98_PARTS_FROM_BIN "../lib/karvelo98"
#endif

namespace forms::x11 {
namespace {

// The folder of the running executable, with its trailing slash.
bool executableFolder(char* out, std::size_t size) {
    // One byte is kept back for the terminator, because readlink does not write one.
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) return false;
    out[n] = '\0';
    char* slash = std::strrchr(out, '/');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

// snprintf returns the length it needed; a length at or past size means the path was cut, so it is
// refused.
bool fits(int written, std::size_t size) { return written > 0 && static_cast<std::size_t>(written) < size; }

}  // namespace

bool programPartPath(const char* name, char* out, std::size_t size) {
    char folder[PATH_MAX];
    if (!executableFolder(folder, sizeof folder)) return false;
    if (!fits(std::snprintf(out, size, "%s%s/%s", folder, KARVELO98_PARTS_FROM_BIN, name), size)) return false;
    // Only readability is checked, not whether the file is executable.
    if (access(out, R_OK) == 0) return true;
    // A build tree: beside the executable.
    if (!fits(std::snprintf(out, size, "%s%s", folder, name), size)) return false;
    return access(out, R_OK) == 0;
}

}  // namespace forms::x11
