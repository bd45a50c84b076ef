#pragma once
// The runtime keeps every text as UTF-8; the wide Windows calls take UTF-16. Both directions
// replace what cannot be converted (invalid UTF-8 bytes, unpaired surrogates) with U+FFFD
// instead of failing, so a stray byte never loses the rest of a text.
#include <string>
#include <string_view>

namespace forms::win32 {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Overwrites a wide text that may hold a password (its whole buffer) and empties it.
void wipeWide(std::u16string& text);
void wipeWide(std::wstring& text);

}  // namespace forms::win32
