#pragma once
// Texts are UTF-8 byte strings. These helpers give the runtime's text rules:
// exact comparison is plain ==, upper-casing maps every letter, conversions to
// numbers fail on text that is no number ("" included).
#include <optional>
#include <string>
#include <string_view>

namespace forms {

// Upper-cases every letter of a UTF-8 text; bytes that are not valid UTF-8 stay as they are.
std::string UCase(std::string_view text);

// Number of characters: code points, with every byte of an invalid sequence counted as one.
std::size_t Len(std::string_view text);

// The last character of a text (a UTF-8 code point, or one stray byte); "" for "".
std::string LastChar(std::string_view text);

// Decodes the UTF-8 sequence starting at text[pos] into cp; returns its length in bytes,
// or 0 when the byte there starts no valid sequence.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);

// Overwrites the text's whole buffer (past its end too: a short text copied out keeps its
// characters there) and empties it, so that a text that may be a password leaves no copy
// behind in memory that is freed or used again.
void WipeText(std::string& text);

// Text to a real number: optional blanks, sign, digits, fraction, exponent. Nothing else.
std::optional<double> ToNumber(std::string_view text);

// Text to an integer: as ToNumber, rounded half to even, within 16 bits.
std::optional<int> ToInteger(std::string_view text);

// A number as the runtime writes it: whole numbers without a fraction, others in their shortest form.
std::string FormatNumber(double value);

inline const char* FormatBool(bool value) { return value ? "True" : "False"; }

}  // namespace forms
