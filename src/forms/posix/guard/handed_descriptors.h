#pragma once
// Descriptors handed from one of the lock's processes to the next: a child started with a few
// of the starter's descriptors (and nothing else of its), and a descriptor read back from its
// argument on the other side. Plain C library calls: the guard, which links no C++ runtime,
// uses them.
#include <sys/types.h>

namespace forms::guard {

// Forks and runs `path` with `args`; the child keeps `keep` (count of them) open across exec,
// with every signal unblocked and those the guard ignores (SIGPIPE, SIGINT, SIGHUP) at their
// defaults again: what the guard ignores is the child's to decide. -1 when no child was made.
pid_t startWithDescriptors(const char* path, char* const* args, const int* keep, int count);

// A descriptor number given as an argument, which must be open; false when it is not one.
bool parseDescriptor(const char* text, int& out);

}  // namespace forms::guard
