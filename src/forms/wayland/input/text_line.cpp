#include "forms/wayland/input/text_line.h"

#include "forms/text.h"

namespace forms::wayland {

std::size_t byteOffset(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < text.size(); ++i) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, at, cp);
        at += n == 0 ? 1 : n;
    }
    return at;
}

bool editLine(std::string& text, std::size_t& cursor, LineKey key, std::string_view typed, std::size_t maxBytes) {
    const std::size_t length = Len(text);
    if (cursor > length) cursor = length;
    const std::size_t at = byteOffset(text, cursor);
    switch (key) {
        case LineKey::Type:
            if (typed.empty() || text.size() + typed.size() > maxBytes) return false;
            text.insert(at, typed);
            cursor += Len(typed);
            return true;
        case LineKey::Backspace: {
            if (cursor == 0) return false;
            const std::size_t from = byteOffset(text, cursor - 1);
            text.erase(from, at - from);
            --cursor;
            return true;
        }
        case LineKey::Delete: {
            if (cursor == length) return false;
            text.erase(at, byteOffset(text, cursor + 1) - at);
            return true;
        }
        case LineKey::Left:
            if (cursor > 0) --cursor;
            return false;
        case LineKey::Right:
            if (cursor < length) ++cursor;
            return false;
        case LineKey::Home: cursor = 0; return false;
        case LineKey::End: cursor = length; return false;
        case LineKey::Clear:
            cursor = 0;
            if (text.empty()) return false;
            text.clear();
            return true;
    }
    return false;
}

}  // namespace forms::wayland
