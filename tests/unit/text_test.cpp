/*
 * Checks the text helpers against UTF-8 and odd input. UCase and Len work on characters rather
 * than bytes and leave malformed bytes alone. ToNumber accepts only finite numbers, ToInteger
 * rounds ties to even within the 16-bit range, and FormatNumber prints whole values without a
 * fraction.
 */
#include "forms/text.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(UCase, MapsEveryLetterOfUtf8Text) {
    EXPECT_EQ(UCase("s3cret Pass"), "S3CRET PASS");
    EXPECT_EQ(UCase("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");              // été -> ÉTÉ
    EXPECT_EQ(UCase("\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"),     // пароль -> ПАРОЛЬ
              "\xD0\x9F\xD0\x90\xD0\xA0\xD0\x9E\xD0\x9B\xD0\xAC");
    EXPECT_EQ(UCase("\xC5\x82\xC4\x85"), "\xC5\x81\xC4\x84");                // łą -> ŁĄ (alternating pairs)
}

TEST(UCase, LeavesBytesThatAreNoUtf8AsTheyAre) {
    // Mixes a byte that can't start UTF-8, a lead byte with nothing after it, a NUL and a cut-off
    // sequence; only the ASCII letters around them may change.
    const std::string odd = std::string("a\xFF") + "b\xC3" + std::string(1, '\0') + "c\xE2\x82";
    EXPECT_EQ(UCase(odd), std::string("A\xFF") + "B\xC3" + std::string(1, '\0') + "C\xE2\x82");
}

TEST(Len, CountsCharactersNotBytes) {
    EXPECT_EQ(Len(""), 0u);
    EXPECT_EQ(Len("Marquee"), 7u);
    EXPECT_EQ(Len("\xC3\xA9t\xC3\xA9"), 3u);
    // Each byte that isn't valid UTF-8 counts as one character.
    EXPECT_EQ(Len("\xFF\xFE"), 2u);
    EXPECT_EQ(LastChar("ab"), "b");
    EXPECT_EQ(LastChar("a\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(LastChar(""), "");
}

TEST(ToNumber, AcceptsNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // Leading and trailing spaces are allowed, but empty text, a lone sign, trailing letters,
    // "inf" and "nan" all give nullopt.
    const Case cases[] = {{"1", 1},      {"0", 0},        {" 1 ", 1},         {"-2.5", -2.5}, {"+3", 3},
                          {"1e2", 100},  {".5", 0.5},     {"", std::nullopt}, {" ", std::nullopt},
                          {"x", std::nullopt}, {"1x", std::nullopt}, {"inf", std::nullopt},
                          {"nan", std::nullopt}, {"-", std::nullopt}};
    // The quoted text goes into the failure message so the failing row can be identified.
    for (const auto& c : cases) EXPECT_EQ(ToNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(ToInteger, RoundsHalfToEvenAndFailsOutside16Bits) {
    EXPECT_EQ(ToInteger("1"), 1);
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    EXPECT_EQ(ToInteger("2.5"), 2);
    EXPECT_EQ(ToInteger("3.5"), 4);
    EXPECT_EQ(ToInteger("32767"), 32767);
    // One past the largest signed 16-bit value, so it gives nullopt rather than wrapping.
    EXPECT_EQ(ToInteger("32768"), std::nullopt);
    EXPECT_EQ(ToInteger(""), std::nullopt);
}

TEST(FormatNumber, WholeNumbersWithoutFractionOthersShortest) {
    EXPECT_EQ(FormatNumber(57.5), "57.5");
    // The quotient can't be stored exactly as a double, yet the shortest form that reads back the
    // same value is "76.8".
    EXPECT_EQ(FormatNumber(11520.0 / 150), "76.8");
    EXPECT_EQ(FormatNumber(14380), "14380");
    EXPECT_EQ(FormatNumber(-120), "-120");
    // Negative zero prints without a sign.
    EXPECT_EQ(FormatNumber(-0.0), "0");
}

}  // namespace
}  // namespace forms
