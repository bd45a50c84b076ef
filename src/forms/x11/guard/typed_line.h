#pragma once
// What the owner types at the guard's own prompt: UTF-8, as the lock screens' boxes hold it,
// in memory kept from swap and core dumps like the password it is compared with, and wiped
// whenever it is emptied.
#include <cstddef>
#include <cstdint>

namespace forms::x11::guard {

class TypedLine {
public:
    TypedLine() = default;
    ~TypedLine();
    TypedLine(const TypedLine&) = delete;
    TypedLine& operator=(const TypedLine&) = delete;

    // Makes room for `capacity` bytes (once; its pages are locked in memory, so not before the
    // prompt is needed); false when there is no memory for it.
    bool open(std::size_t capacity);
    // Adds a character (a Unicode code point); false when it is none or there is no room.
    bool add(std::uint32_t codePoint);
    // Takes the last character away (all of its bytes).
    void eraseLast();
    void clear();
    // Characters typed: a star each.
    std::size_t characters() const { return characters_; }
    // The exact bytes, case and all, as the restarted lock compares them.
    bool matches(const char* password, std::uint32_t length) const;

private:
    char* data_ = nullptr;
    std::size_t mapped_ = 0;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    std::size_t characters_ = 0;
};

}  // namespace forms::x11::guard
