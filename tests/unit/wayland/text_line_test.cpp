// A text box's line edited by keys, counted in characters as the runtime counts them.
#include <gtest/gtest.h>

#include "forms/wayland/input/text_line.h"

namespace forms::wayland {
namespace {

// cursor is a character index, not a byte offset.
struct Line {
    std::string text;
    std::size_t cursor;
};

// The cursor kept beside the line is the one a fresh count of the edited line gives.
Line edit(Line line, LineKey key, std::string_view typed = {}, std::size_t limit = 100) {
    // The cursor that editLine keeps up to date is compared, field by field, with one counted
    // afresh from the edited text. This catches bookkeeping that drifts from the text.
    LineCursor cursor = cursorAt(line.text, line.cursor);
    editLine(line.text, cursor, key, typed, limit);
    EXPECT_EQ(cursor, cursorAt(line.text, cursor.index)) << "after key " << static_cast<int>(key) << " on " << line.text;
    return {line.text, cursor.index};
}

TEST(TextLine, KeysEditAndMoveByCharacters) {
    struct Case {
        const char* what;
        Line before;
        LineKey key;
        const char* typed;
        Line after;
    };
    // Cursors count characters: on "aéb" with the cursor at 2 (after é), Backspace removes both
    // bytes of é and leaves the cursor at 1. In the last row, a cursor at 9 on a two-character
    // line is pulled back to 2 before "c" goes in.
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
        {"Backspace after a stray byte behind a letter", {"é\x80", 2}, LineKey::Backspace, "", {"é", 1}},
        {"Left over a four-byte letter", {"a\xf0\x9f\x98\x80", 2}, LineKey::Left, "", {"a\xf0\x9f\x98\x80", 1}},
        {"Right over a stray byte", {"\xc3" "a", 0}, LineKey::Right, "", {"\xc3" "a", 1}},
        {"a deletion that joins two stray bytes into a letter", {"\xc3" "x\xa9", 1}, LineKey::Delete, "", {"é", 1}},
        {"a cursor past the end goes back to it", {"ab", 9}, LineKey::Type, "c", {"abc", 3}},
    };
    // Every case goes through edit, so each key also checks its cursor against a fresh count.
    for (const Case& c : cases) {
        const Line got = edit(c.before, c.key, c.typed);
        EXPECT_EQ(got.text, c.after.text) << c.what;
        EXPECT_EQ(got.cursor, c.after.cursor) << c.what;
    }
}

// The limit is in bytes: ten x's with a limit of 11 leave room for "y" but not for the two bytes
// of "é".
TEST(TextLine, AFullLineTakesNothingMoreAndSaysWhetherItChanged) {
    std::string text(10, 'x');
    LineCursor cursor = cursorAtEnd(text);
    EXPECT_FALSE(editLine(text, cursor, LineKey::Type, "é", 11)) << "two bytes do not fit in one";
    EXPECT_EQ(text.size(), 10u);
    EXPECT_TRUE(editLine(text, cursor, LineKey::Type, "y", 11));
    EXPECT_EQ(text.size(), 11u);
    // Left still moves the cursor from 11 to 10 but returns false, so the result reports only
    // whether the text changed.
    EXPECT_FALSE(editLine(text, cursor, LineKey::Left, {}, 11));
    EXPECT_EQ(cursor.index, 10u);
    EXPECT_TRUE(editLine(text, cursor, LineKey::Clear, {}, 11));
    // Clearing an empty line changes nothing and returns false.
    EXPECT_FALSE(editLine(text, cursor, LineKey::Clear, {}, 11));
}

}  // namespace
}  // namespace forms::wayland

namespace forms::wayland {
namespace {

// Typing far past a buffer's size and deleting back: the cursor kept beside the line stays the
// one a count gives, at every length.
TEST(TextLine, ALongLineKeepsItsCursorAsItGrowsAndShrinks) {
    std::string text;
    LineCursor cursor;
    // Every third character (i % 3 == 0) is é: that gives 1000 é and 2000 a, 4000 bytes in all,
    // within the 10000-byte limit.
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(editLine(text, cursor, LineKey::Type, i % 3 ? "a" : "é", 10000));
    EXPECT_EQ(cursor, cursorAtEnd(text));
    EXPECT_EQ(cursor.length, 3000u);
    editLine(text, cursor, LineKey::Home, {}, 10000);
    // Home then Right puts the cursor after the first é, so € lands at index 1 and the cursor at
    // 2.
    editLine(text, cursor, LineKey::Right, {}, 10000);
    ASSERT_TRUE(editLine(text, cursor, LineKey::Type, "€", 10000));
    EXPECT_EQ(cursor, cursorAt(text, 2));
    editLine(text, cursor, LineKey::End, {}, 10000);
    // 3001 characters minus 2990 backspaces leaves the 11 characters checked below.
    for (int i = 0; i < 2990; ++i) ASSERT_TRUE(editLine(text, cursor, LineKey::Backspace, {}, 10000));
    EXPECT_EQ(cursor, cursorAtEnd(text));
    EXPECT_EQ(text, "é€aaéaaéaaé");
}

}  // namespace
}  // namespace forms::wayland
