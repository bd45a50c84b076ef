#pragma once
// A text that held a secret is overwritten before its memory goes back to the heap (or, kept
// inside the string object itself when short, before the object is gone): freed memory keeps
// what it held until something else is written there.
#include <string>

#include "lock/secret_memory.h"

namespace lock {

inline void wipeText(std::string& text) {
    // The whole buffer: a moved-from short string keeps its characters past its new end.
    secretWipe(text.data(), text.capacity());
    text.clear();
}

}  // namespace lock
