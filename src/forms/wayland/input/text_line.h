#pragma once
// A text box's one line edited by keys: a cursor between characters (UTF-8 code points, a
// stray byte counting as one, as the runtime counts them), typing at the cursor, deleting
// either side of it, moving it, and emptying the line. A line never grows past its limit.
#include <cstddef>
#include <string>
#include <string_view>

namespace forms::wayland {

enum class LineKey { Type, Backspace, Delete, Left, Right, Home, End, Clear };

// Byte offset of the character `index` (the end of the text when past it).
std::size_t byteOffset(std::string_view text, std::size_t index);

// Applies one key to the text and the cursor (in characters; one past the end is put back at
// the end). `typed` is what Type inserts; it goes in whole or not at all, within maxBytes.
// Returns whether the text changed.
bool editLine(std::string& text, std::size_t& cursor, LineKey key, std::string_view typed, std::size_t maxBytes);

}  // namespace forms::wayland
