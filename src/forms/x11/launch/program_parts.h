#pragma once
// Where the program's other files lie: the program module and the lock guard. In a build tree
// they sit beside the karvelo98 executable; once installed, in the package's own library
// folder, found from the executable's place (KARVELO98_PARTS_FROM_BIN, relative to the
// folder of the executable), so an installed program works from any prefix. Plain C: this
// runs in the launcher.
#include <cstddef>

namespace forms::x11 {

// Writes the path of the part called `name` to out; false when neither place holds it (out
// then names the place beside the executable, for the message) or the path does not fit.
bool programPartPath(const char* name, char* out, std::size_t size);

}  // namespace forms::x11
