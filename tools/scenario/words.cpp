/*
 * Takes one scenario line apart for the runner. Words keeps the unread rest of the line as a view
 * into it, and each call takes from the front of that view, so the line's text must outlive both
 * the Words and the views it returns. Fixed words end at a single blank, text() hands back the
 * rest untouched, and end() refuses anything but blanks. parseInteger checks that a word is a
 * whole number within bounds.
 */
#include "words.h"

#include <charconv>

namespace scenario {
namespace {
// Indentation and trailing blanks may be tabs, but word() splits on spaces only, so a tab between
// words stays inside a word.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}
}  // namespace

bool isIgnorable(std::string_view line) {
    line = trimLeft(line);
    return line.empty() || line.front() == '#';
}

Words::Words(std::string_view line) : rest_(trimLeft(line)) {}

std::string_view Words::word(std::string_view what) {
    if (rest_.empty()) throw LineError{"missing " + std::string(what)};
    const std::size_t blank = rest_.find(' ');
    const std::string_view found = rest_.substr(0, blank);
    // A second blank in a row would make an empty word; say so rather than guess.
    if (found.empty()) throw LineError{"missing " + std::string(what) + " (words are separated by single blanks)"};
    // Exactly one blank is skipped: in "start  x" the rest becomes " x", and the next word() finds
    // an empty word and throws.
    rest_ = blank == std::string_view::npos ? std::string_view{} : rest_.substr(blank + 1);
    return found;
}

std::optional<std::string_view> Words::optionalWord() {
    if (trimLeft(rest_).empty()) return std::nullopt;
    return word("word");
}

std::string_view Words::text() {
    const std::string_view all = rest_;
    rest_ = {};
    return all;
}

void Words::end() {
    const std::string_view left = trimLeft(rest_);
    if (!left.empty()) throw LineError{"unexpected '" + std::string(left) + "' at the end of the line"};
    rest_ = {};
}

long long parseInteger(std::string_view word, std::string_view what, long long min, long long max) {
    long long value = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes no plus sign and no blanks, which is the strictness wanted here.
    const auto [end, ec] = std::from_chars(first, last, value);
    // A number that is all digits but does not fit a long long is reported as out of bounds rather
    // than as not a number: with max 65535, "99999999999999999999" gets "must be 1 to 65535".
    const bool tooLarge = ec == std::errc::result_out_of_range && end == last;
    if (!tooLarge && (ec != std::errc{} || end != last)) {
        throw LineError{"bad " + std::string(what) + " '" + std::string(word) + "': not a whole number"};
    }
    if (tooLarge || value < min || value > max) {
        throw LineError{"bad " + std::string(what) + " '" + std::string(word) + "': must be " + std::to_string(min) +
                        " to " + std::to_string(max)};
    }
    return value;
}

}  // namespace scenario
