// A text box's line edited by keys, counted in characters as the runtime counts them.
#include <gtest/gtest.h>

#include "forms/wayland/input/text_line.h"

namespace forms::wayland {
namespace {

struct Line {
    std::string text;
    std::size_t cursor;
};

Line edit(Line line, LineKey key, std::string_view typed = {}, std::size_t limit = 100) {
    editLine(line.text, line.cursor, key, typed, limit);
    return line;
}

TEST(TextLine, KeysEditAndMoveByCharacters) {
    struct Case {
        const char* what;
        Line before;
        LineKey key;
        const char* typed;
        Line after;
    };
    const Case cases[] = {
        {"typing at the end", {"ab", 2}, LineKey::Type, "c", {"abc", 3}},
        {"typing in the middle", {"ac", 1}, LineKey::Type, "b", {"abc", 2}},
        {"typing a two-byte letter", {"a", 1}, LineKey::Type, "é", {"aé", 2}},
        {"Backspace takes the whole letter before", {"aéb", 2}, LineKey::Backspace, "", {"ab", 1}},
        {"Backspace at the start", {"ab", 0}, LineKey::Backspace, "", {"ab", 0}},
        {"Delete takes the letter after", {"a€b", 1}, LineKey::Delete, "", {"ab", 1}},
        {"Delete at the end", {"ab", 2}, LineKey::Delete, "", {"ab", 2}},
        {"Left over a letter", {"aé", 2}, LineKey::Left, "", {"aé", 1}},
        {"Left at the start", {"ab", 0}, LineKey::Left, "", {"ab", 0}},
        {"Right at the end", {"ab", 2}, LineKey::Right, "", {"ab", 2}},
        {"Home", {"abc", 2}, LineKey::Home, "", {"abc", 0}},
        {"End", {"aéc", 0}, LineKey::End, "", {"aéc", 3}},
        {"Clear", {"secret", 3}, LineKey::Clear, "", {"", 0}},
        {"a stray byte counts as one", {"a\xff" "b", 2}, LineKey::Backspace, "", {"ab", 1}},
        {"a cursor past the end goes back to it", {"ab", 9}, LineKey::Type, "c", {"abc", 3}},
    };
    for (const Case& c : cases) {
        const Line got = edit(c.before, c.key, c.typed);
        EXPECT_EQ(got.text, c.after.text) << c.what;
        EXPECT_EQ(got.cursor, c.after.cursor) << c.what;
    }
}

TEST(TextLine, AFullLineTakesNothingMoreAndSaysWhetherItChanged) {
    std::string text(10, 'x');
    std::size_t cursor = 10;
    EXPECT_FALSE(editLine(text, cursor, LineKey::Type, "é", 11)) << "two bytes do not fit in one";
    EXPECT_EQ(text.size(), 10u);
    EXPECT_TRUE(editLine(text, cursor, LineKey::Type, "y", 11));
    EXPECT_EQ(text.size(), 11u);
    EXPECT_FALSE(editLine(text, cursor, LineKey::Left, {}, 11));
    EXPECT_EQ(cursor, 10u);
    EXPECT_TRUE(editLine(text, cursor, LineKey::Clear, {}, 11));
    EXPECT_FALSE(editLine(text, cursor, LineKey::Clear, {}, 11));
}

}  // namespace
}  // namespace forms::wayland
