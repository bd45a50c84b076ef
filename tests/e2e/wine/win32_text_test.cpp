// The Windows backend's text helpers, built natively: they hold no Windows call.
#include <gtest/gtest.h>

#include <string>

#include "forms/win32/launch/command_line.h"
#include "forms/win32/shared/wide_text.h"

namespace forms::win32 {
namespace {

struct TailCase {
    std::u16string line;
    std::u16string tail;
};

TEST(CommandTail, IsTheRawTextAfterTheProgramName) {
    const TailCase cases[] = {
        {u"C:\\K\\Karvelo98.exe \\pw\\m\\a", u"\\pw\\m\\a"},
        {u"\"C:\\Program Files\\K\\Karvelo98.exe\" \\pw\\m\\a", u"\\pw\\m\\a"},
        {u"\"C:\\K.exe\"\\pw", u"\\pw"},                   // nothing between the quote and the text
        {u"k.exe \t  \\pw", u"\\pw"},                      // every blank after the name goes
        {u"k.exe\t\\pw", u"\\pw"},                         // a tab ends an unquoted name
        {u"k.exe \\a b\\ c d \\x ", u"\\a b\\ c d \\x "},  // inner and trailing blanks stay
        {u"k.exe \"\\quoted\" x", u"\"\\quoted\" x"},      // quotes in the text stay
        {u"k.exe", u""},
        {u"k.exe   ", u""},
        {u"\"unterminated name", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const std::u16string_view line(c.line);
        EXPECT_EQ(line.substr(commandTailStart(line)), c.tail) << utf16ToUtf8(c.line);
    }
}

TEST(CommandTail, PasswordSpanCoversTheFirstFieldOfAnAutoStartLine) {
    const struct {
        std::u16string tail;
        std::size_t start, length;
    } cases[] = {
        {u"\\secret\\Marquee\\a", 1, 6},
        {u"\\\\Marquee\\a", 1, 0},
        {u"\\only password", 1, 13},
        {u"\\", 1, 0},
        {u"x\\pw\\m\\a", 0, 0},  // not an auto-start line
        {u"", 0, 0},
    };
    for (const auto& c : cases) {
        const Span span = autoStartPassword(c.tail);
        EXPECT_EQ(span.length, c.length) << utf16ToUtf8(c.tail);
        if (c.length > 0) {
            EXPECT_EQ(span.start, c.start) << utf16ToUtf8(c.tail);
        }
    }
}

TEST(CommandTail, ALineLongerThanALockMayCarryIsRefused) {
    std::string at(65536, 'x');
    std::string over(65537, 'x');
    std::string marquee;
    for (int i = 0; i < 22000; ++i) marquee += "\xE2\x82\xAC";  // 66000 bytes of UTF-8
    const struct {
        std::string line;
        bool tooLong;
    } cases[] = {
        {"\\pw\\" + marquee + "\\a", true},
        {"\\" + over + "\\m\\a", true},
        {"\\pw\\" + over, true},
        {"\\" + at + "\\" + at + "\\a", false},  // exactly the limit, in both fields
        {"\\pw\\m\\a\\" + over, false},         // past a fourth backslash nothing counts
        {over, false},                               // no auto-start line at all
    };
    for (const auto& c : cases) EXPECT_EQ(autoStartTooLong(c.line), c.tooLong) << c.line.substr(0, 12);
}

TEST(WideText, RoundTripsEveryPlane) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E \\pw\\";
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, u"Gr\u00FC\u00DFe \u20AC \U0001D11E \\pw\\");
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(WideText, ReplacesWhatCannotBeConvertedAndKeepsTheRest) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string in;
        std::u16string out;
    } utf8[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"a\xE2\x82", u"a\uFFFD\uFFFD"},              // cut short at the end
        {"\xC0\xAF" "x", u"\uFFFD\uFFFDx"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // a surrogate is no character
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const auto& c : utf8) EXPECT_EQ(utf8ToUtf16(c.in), c.out);

    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a" + fffd + "b");
    EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00), u'b'}), fffd + "b");
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD83D)}), "a" + fffd);
}

}  // namespace
}  // namespace forms::win32
