#pragma once
// A text that held a secret is overwritten before its memory goes back to the heap (or, kept
// inside the string object itself when short, before the object is gone): freed memory keeps
// what it held until something else is written there.
#include <string.h>

#include <string>

namespace forms::x11 {

inline void wipeText(std::string& text) {
    // The whole buffer: a moved-from short string keeps its characters past its new end.
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

}  // namespace forms::x11
