// The one auto-start splitter, as the start-up procedure, the x11 launcher and the Windows
// command line read a line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "startup/auto_start_line.h"

namespace karvelo {
namespace {

struct SplitCase {
    std::string_view line;
    std::string_view password, marquee, modeField;
    char mode;
};

constexpr SplitCase kCases[] = {
    {"", "", "", "", 0},
    {"pw\\Hi\\a", "", "", "", 0},  // no leading backslash: no auto-start line
    {"\\", "", "", "", 0},
    {"\\s3cret", "s3cret", "", "", 0},
    {"\\s3cret\\", "s3cret", "", "", 0},
    {"\\s3cret\\Gone fishing\\a", "s3cret", "Gone fishing", "a", 'a'},
    {"\\\\\\b", "", "", "b", 'b'},
    {"\\pw\\m\\xyzc\\a\\b", "pw", "m", "xyzc", 'c'},  // after a fourth backslash nothing counts
    {"\\pw\\m\\ab ", "pw", "m", "ab ", ' '},
    {"\\p\xc3\xa4\\\xc3\xa4\\\xc3\xa4", "p\xc3\xa4", "\xc3\xa4", "\xc3\xa4", '\xa4'},
};

TEST(AutoStartLine, SplitsAtEveryBackslashIntoThreeFields) {
    for (const SplitCase& c : kCases) {
        const auto fields = splitAutoStartLine(c.line);
        EXPECT_EQ(isAutoStartLine(c.line), !c.line.empty() && c.line[0] == '\\') << c.line;
        EXPECT_EQ(fields.password, c.password) << c.line;
        EXPECT_EQ(fields.marquee, c.marquee) << c.line;
        EXPECT_EQ(fields.modeField, c.modeField) << c.line;
        EXPECT_EQ(autoStartModeLetter(fields), c.mode) << c.line;
        // The password stands where the Windows and x11 blanking expect it.
        if (!fields.password.empty()) {
            EXPECT_EQ(c.line.substr(fields.kPasswordStart, fields.password.size()), c.password);
        }
    }
}

TEST(AutoStartLine, ReadsWideLinesAlike) {
    const std::u16string_view line = u"\\p\u00e4ss\\Hi\\b";
    const auto fields = splitAutoStartLine(line);
    EXPECT_EQ(fields.password, u"p\u00e4ss");
    EXPECT_EQ(fields.marquee, u"Hi");
    EXPECT_EQ(autoStartModeLetter(fields), u'b');
    static_assert(splitAutoStartLine(std::string_view("\\a\\b\\c")).modeField == "c");
}

}  // namespace
}  // namespace karvelo
