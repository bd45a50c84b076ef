#pragma once
// An auto-start line, split into its fields: "\" password "\" marquee "\" mode field, cut at
// every backslash (no field can hold one); whatever follows a fourth backslash is dropped, and
// a field the line does not reach is empty. The one splitter for every reader of the line: the
// start-up procedure, the x11 launcher (before any C++ runtime is loaded: nothing here
// allocates or throws) and the Windows command line (UTF-16), hence a template over the
// character type.
#include <cstddef>
#include <string_view>

namespace karvelo {

template <class Char>
struct AutoStartFields {
    std::basic_string_view<Char> password;
    std::basic_string_view<Char> marquee;
    std::basic_string_view<Char> modeField;  // of which only the last character counts

    // Where the password starts in the line: just after the leading backslash.
    static constexpr std::size_t kPasswordStart = 1;
};

// Whether a command line is an auto-start line at all: it starts with a backslash.
template <class Char>
constexpr bool isAutoStartLine(std::basic_string_view<Char> line) {
    return !line.empty() && line[0] == Char('\\');
}

// The fields of an auto-start line; all empty when the line is none.
template <class Char>
constexpr AutoStartFields<Char> splitAutoStartLine(std::basic_string_view<Char> line) {
    AutoStartFields<Char> fields;
    if (!isAutoStartLine(line)) return fields;
    std::basic_string_view<Char>* slots[] = {&fields.password, &fields.marquee, &fields.modeField};
    std::size_t start = AutoStartFields<Char>::kPasswordStart;
    for (auto* slot : slots) {
        if (start > line.size()) break;
        std::size_t end = start;
        while (end < line.size() && line[end] != Char('\\')) ++end;
        *slot = std::basic_string_view<Char>(line.data() + start, end - start);
        start = end + 1;
    }
    return fields;
}

// The mode letter an auto-start line asks for: the last character of its mode field when that
// is a plain ASCII letter (a multi-byte character never ends in an ASCII byte); 0 otherwise.
template <class Char>
constexpr Char autoStartModeLetter(const AutoStartFields<Char>& fields) {
    if (fields.modeField.empty()) return Char(0);
    return fields.modeField.data()[fields.modeField.size() - 1];
}

}  // namespace karvelo
