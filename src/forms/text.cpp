/*
 * Implements the runtime's UTF-8 text rules. A decoder and an encoder for single code points
 * underlie upper-casing, character counting and last-character extraction, and each of these
 * passes a byte that starts no valid sequence through on its own. Upper-casing looks code points
 * up in a range table sorted by first code point. Number parsing trims blanks and rejects text
 * that does not begin like a digit before from_chars reads the rest, and integer conversion rounds
 * that result into 16 bits.
 */
#include "forms/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <iterator>

namespace forms {
namespace {

// A run of code points from first to last in which every stride-th one, counted from first,
// upper-cases by adding delta; the ones between stay as they are.
struct UpperRange {
    std::uint32_t first;
    std::uint32_t last;
    int stride;
    int delta;
};

// upperOf searches this table by first, so it must be sorted by first.
constexpr UpperRange kUpper[] = {
#include "forms/upper_table.inc"
};

char32_t upperOf(char32_t cp) {
    // upper_bound finds the first range that starts after cp, so the range before it is the only
    // one that can hold cp. For example, with a range {10, 20, 2, +5}, cp 14 gives (14-10)%2 == 0
    // and becomes 19, while cp 15 stays 15.
    auto it = std::upper_bound(std::begin(kUpper), std::end(kUpper), cp,
                               [](char32_t c, const UpperRange& r) { return c < r.first; });
    // cp lies below every range.
    if (it == std::begin(kUpper)) return cp;
    const UpperRange& r = *std::prev(it);
    if (cp > r.last || (cp - r.first) % static_cast<std::uint32_t>(r.stride) != 0) return cp;
    // The sum goes through a signed 64-bit value so that a negative delta subtracts rather than
    // wrapping around as unsigned.
    return static_cast<char32_t>(static_cast<std::int64_t>(cp) + r.delta);
}

// Length of the character at pos: a whole code point, or one stray byte.
std::size_t charLength(std::string_view text, std::size_t pos) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, pos, cp);
    return n == 0 ? 1 : n;
}

}  // namespace

// Precondition: pos < text.size(), because text[pos] is read unchecked.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t min = 0;
    // The high bits of the lead byte give the length. A continuation byte (10xxxxxx) or a byte of
    // 0xF8 or above matches no branch and returns 0.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is invalid.
    if (pos + len > text.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms are rejected: C0 80 decodes to 0, which is below min 0x80. Values past
    // 0x10FFFF and UTF-16 surrogates are rejected as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The length follows from the value. For example, 0xE9 is below 0x800, so it becomes the two bytes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void WipeText(std::string& text) {
    char* bytes = text.data();
    // Clears capacity(), not size(), so that bytes left behind by a longer earlier content are
    // zeroed too.
    std::memset(bytes, 0, text.capacity());
    // The compiler may not leave out writes to a buffer about to be freed: it is told the
    // bytes are read.
    __asm__ __volatile__("" : : "r"(bytes) : "memory");
    // clear keeps the buffer, now all zero, for reuse.
    text.clear();
}

std::string UCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, pos, cp);
        // An invalid byte is copied alone, and decoding resumes at the next byte.
        if (n == 0) {
            out += text[pos];
            ++pos;
            continue;
        }
        AppendUtf8(out, upperOf(cp));
        pos += n;
    }
    return out;
}

std::size_t Len(std::string_view text) {
    std::size_t count = 0;
    // For example, "é" (two bytes) counts 1, and "\xFF" followed by "a" counts 2.
    for (std::size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) ++count;
    return count;
}

std::string LastChar(std::string_view text) {
    std::size_t last = 0;
    // last ends as the start of the final character, whether that is a whole code point or a stray
    // byte.
    for (std::size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) last = pos;
    return text.empty() ? std::string() : std::string(text.substr(last));
}

std::optional<double> ToNumber(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    // from_chars accepts "inf" and "nan"; a number here is digits only.
    const bool startsWell = !text.empty() &&
                            (std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.' ||
                             (text.front() == '-' && text.size() > 1 &&
                              (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.')));
    // Rejects "inf", "nan", "e5", a lone "-", and anything else that does not start with a digit,
    // '.', or '-' followed by one of these.
    if (!startsWell) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number (such as "0x10", where only "0" is read) and values out of
    // double's range both fail.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> ToInteger(std::string_view text) {
    const auto number = ToNumber(text);
    if (!number) return std::nullopt;
    // For example, 2.5 gives 2, 3.5 gives 4, and -0.4 gives -0, which becomes 0.
    const double rounded = std::nearbyint(*number);  // default rounding mode: half to even
    // 32767.4 passes, but 32767.5 rounds to the even 32768 and fails.
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<int>(rounded);
}

std::string FormatNumber(double value) {
    // Also catches -0.0, which compares equal to 0.
    if (value == 0) return "0";  // no "-0"
    std::array<char, 64> buf{};
    // to_chars without a format writes the shortest form that reads back exactly. For example, 3.0
    // gives "3", 0.1 gives "0.1", and 1e20 gives "1e+20".
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec != std::errc()) return "0";
    return std::string(buf.data(), end);
}

}  // namespace forms
