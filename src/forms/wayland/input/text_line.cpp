#include "forms/wayland/input/text_line.h"

#include <algorithm>

#include "forms/text.h"
#include "lock/secret_memory.h"

namespace forms::wayland {
namespace {

// Length of the character at `at`: a whole code point, or one stray byte.
std::size_t charLength(std::string_view text, std::size_t at) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, at, cp);
    return n == 0 ? 1 : n;
}

// Start of the character that ends at `at` (a character's start past 0). No code point's later
// byte starts one, so a whole code point ending there is that character whatever comes before
// it; where none does, the byte before is one of its own.
std::size_t charStartBefore(std::string_view text, std::size_t at) {
    for (std::size_t n = std::min<std::size_t>(4, at); n > 1; --n) {
        char32_t cp = 0;
        if (DecodeUtf8(text, at - n, cp) == n) return at - n;
    }
    return at - 1;
}

// Whether bytes that met at `at` may have made one character of two: only past a stray byte,
// which a line typed as UTF-8 never holds.
bool mayJoin(std::string_view text, std::size_t at) {
    return at > 0 && at < text.size() && (static_cast<unsigned char>(text[at - 1]) & 0x80) != 0 &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Room for `more` bytes: a buffer outgrown is wiped before the heap has it back. Doubling
// keeps typing at the end a constant cost.
void makeRoom(std::string& text, std::size_t more, std::size_t maxBytes) {
    const std::size_t needed = text.size() + more;
    if (needed <= text.capacity()) return;
    std::string bigger;
    bigger.reserve(std::max(needed, std::min(text.capacity() * 2, maxBytes)));
    bigger.assign(text);
    lock::secretWipe(text.data(), text.capacity());
    text.swap(bigger);
}

// The bytes moved down leave their old copies past the new end: wiped.
void eraseWiped(std::string& text, std::size_t from, std::size_t count) {
    const std::size_t before = text.size();
    text.erase(from, count);
    lock::secretWipe(text.data() + text.size(), before - text.size());
}

}  // namespace

std::size_t byteOffset(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < text.size(); ++i) at += charLength(text, at);
    return at;
}

LineCursor cursorAt(std::string_view text, std::size_t index) {
    LineCursor cursor;
    for (std::size_t at = 0; at < text.size(); at += charLength(text, at)) {
        if (cursor.length == index) cursor.byte = at;
        ++cursor.length;
    }
    cursor.index = std::min(index, cursor.length);
    if (cursor.index == cursor.length) cursor.byte = text.size();
    return cursor;
}

bool editLine(std::string& text, LineCursor& cursor, LineKey key, std::string_view typed, std::size_t maxBytes) {
    switch (key) {
        case LineKey::Type: {
            if (typed.empty() || text.size() + typed.size() > maxBytes) return false;
            makeRoom(text, typed.size(), maxBytes);
            const std::size_t at = cursor.byte;
            text.insert(at, typed);
            const std::size_t added = Len(typed);
            cursor.index += added;
            cursor.byte += typed.size();
            cursor.length += added;
            if (mayJoin(text, at) || mayJoin(text, cursor.byte)) cursor = cursorAt(text, cursor.index);
            return true;
        }
        case LineKey::Backspace: {
            if (cursor.index == 0) return false;
            const std::size_t from = charStartBefore(text, cursor.byte);
            eraseWiped(text, from, cursor.byte - from);
            cursor.byte = from;
            --cursor.index;
            --cursor.length;
            if (mayJoin(text, from)) cursor = cursorAt(text, cursor.index);
            return true;
        }
        case LineKey::Delete: {
            if (cursor.index >= cursor.length) return false;
            eraseWiped(text, cursor.byte, charLength(text, cursor.byte));
            --cursor.length;
            if (mayJoin(text, cursor.byte)) cursor = cursorAt(text, cursor.index);
            return true;
        }
        case LineKey::Left:
            if (cursor.index > 0) {
                cursor.byte = charStartBefore(text, cursor.byte);
                --cursor.index;
            }
            return false;
        case LineKey::Right:
            if (cursor.index < cursor.length) {
                cursor.byte += charLength(text, cursor.byte);
                ++cursor.index;
            }
            return false;
        case LineKey::Home:
            cursor.index = 0;
            cursor.byte = 0;
            return false;
        case LineKey::End:
            cursor.index = cursor.length;
            cursor.byte = text.size();
            return false;
        case LineKey::Clear:
            cursor = {};
            if (text.empty()) return false;
            lock::secretWipe(text.data(), text.size());
            text.clear();
            return true;
    }
    return false;
}

}  // namespace forms::wayland
