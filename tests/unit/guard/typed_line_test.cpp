// What the owner types at the guard's prompt: UTF-8 as a lock screen's box holds it, a star
// per character, Backspace taking a whole character, compared byte for byte.
#include "forms/x11/guard/typed_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using forms::x11::guard::TypedLine;

namespace {
void type(TypedLine& line, std::initializer_list<std::uint32_t> characters) {
    for (std::uint32_t c : characters) line.add(c);
}
bool matches(const TypedLine& line, const std::string& password) {
    return line.matches(password.data(), static_cast<std::uint32_t>(password.size()));
}
}  // namespace

TEST(GuardTypedLine, ComparesExactlyAsTheRestartedLock) {
    TypedLine line;
    ASSERT_TRUE(line.open(64));
    type(line, {'p', 'w'});
    EXPECT_TRUE(matches(line, "pw"));
    EXPECT_FALSE(matches(line, "PW"));  // case counts
    EXPECT_FALSE(matches(line, "p"));
    EXPECT_FALSE(matches(line, "pwd"));
    EXPECT_FALSE(matches(line, ""));
    line.clear();
    EXPECT_TRUE(matches(line, ""));
    EXPECT_EQ(line.characters(), 0u);
}

TEST(GuardTypedLine, EncodesCharactersAsUtf8AndErasesThemWhole) {
    TypedLine line;
    ASSERT_TRUE(line.open(64));
    type(line, {'a', 0xe9, 0x20ac, 0x1f600});  // a é € 😀
    EXPECT_EQ(line.characters(), 4u);
    EXPECT_TRUE(matches(line, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    line.eraseLast();
    EXPECT_TRUE(matches(line, "a\xc3\xa9\xe2\x82\xac"));
    line.eraseLast();
    line.eraseLast();
    EXPECT_TRUE(matches(line, "a"));
    line.eraseLast();
    line.eraseLast();  // nothing left to erase
    EXPECT_EQ(line.characters(), 0u);
    EXPECT_TRUE(matches(line, ""));
}

TEST(GuardTypedLine, TakesNoControlCharacterAndStopsAtItsCapacity) {
    TypedLine line;
    ASSERT_TRUE(line.open(3));
    for (std::uint32_t bad : {0x00u, 0x08u, 0x0du, 0x1bu, 0x7fu, 0x85u, 0xd800u, 0x110000u})
        EXPECT_FALSE(line.add(bad)) << bad;
    EXPECT_TRUE(line.add('x'));
    EXPECT_TRUE(line.add(0xe9));    // two bytes: three in all
    EXPECT_FALSE(line.add(0xe9));   // two more do not fit
    EXPECT_FALSE(line.add('y'));
    EXPECT_EQ(line.characters(), 2u);
    EXPECT_TRUE(matches(line, "x\xc3\xa9"));
}
