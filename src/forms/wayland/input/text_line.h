#pragma once
// A text box's one line edited by keys: a cursor between characters (UTF-8 code points, a
// stray byte counting as one, as the runtime counts them), typing at the cursor, deleting
// either side of it, moving it, and emptying the line. A line never grows past its limit.
//
// The cursor carries its byte offset and the line's length beside its place, kept as the line
// is edited: a key costs the same however long the line is (a flood of keys into a box as long
// as a lock's password may be is read in time). The line may be a password: no byte of it is
// left behind in memory the line lets go of (a buffer outgrown, characters deleted).
#include <cstddef>
#include <string>
#include <string_view>

namespace forms::wayland {

enum class LineKey { Type, Backspace, Delete, Left, Right, Home, End, Clear };

// Where the cursor stands: before character `index`, which starts at byte `byte`, in a line
// of `length` characters.
struct LineCursor {
    std::size_t index = 0;
    std::size_t byte = 0;
    std::size_t length = 0;
    bool operator==(const LineCursor&) const = default;
};

// Byte offset of the character `index` (the end of the text when past it).
std::size_t byteOffset(std::string_view text, std::size_t index);

// The cursor before character `index` of a text (at its end when past it); reads the text.
LineCursor cursorAt(std::string_view text, std::size_t index);
inline LineCursor cursorAtEnd(std::string_view text) { return cursorAt(text, std::string_view::npos); }

// Applies one key to the text and its cursor (which must be the text's). `typed` is what Type
// inserts; it goes in whole or not at all, within maxBytes. Returns whether the text changed.
bool editLine(std::string& text, LineCursor& cursor, LineKey key, std::string_view typed, std::size_t maxBytes);

}  // namespace forms::wayland
