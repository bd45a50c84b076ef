#include "forms/win32/shared/wide_text.h"

#include "forms/text.h"
#include "lock/secret_memory.h"

namespace forms::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i]; a byte that starts no valid sequence becomes U+FFFD.
std::size_t decodeOrReplace(std::string_view text, std::size_t i, char32_t& cp) {
    const std::size_t length = DecodeUtf8(text, i, cp);
    if (length != 0) return length;
    cp = kReplacement;
    return 1;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        i += decodeOrReplace(text, i, cp);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // At most three bytes for each unit (four for a pair of two): the text, which may be a
    // password, is never moved to a bigger buffer, leaving a copy behind.
    out.reserve(3 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void wipeWide(std::u16string& text) {
    lock::secretWipe(text.data(), text.capacity() * sizeof(char16_t));
    text.clear();
}

void wipeWide(std::wstring& text) {
    lock::secretWipe(text.data(), text.capacity() * sizeof(wchar_t));
    text.clear();
}

}  // namespace forms::win32
