#pragma once
// One scenario line taken apart: fixed words are separated by single blanks, and a TEXT is
// everything after the blank that follows the last fixed word, exactly as it stands.
#include <optional>
#include <string>
#include <string_view>

namespace scenario {

// A line that cannot be carried out; the message becomes "FILE:LINE: error: MESSAGE".
struct LineError {
    std::string message;
};

// Whether a line carries no instruction: empty, only blanks, or a comment.
bool isIgnorable(std::string_view line);

class Words {
public:
    // Indentation before the instruction is allowed; the rest of the line is kept as it is.
    explicit Words(std::string_view line);

    // The next fixed word; `what` names it in the error when it is missing.
    std::string_view word(std::string_view what);
    // The next fixed word if the line goes on, nothing when only trailing blanks are left.
    std::optional<std::string_view> optionalWord();
    // Everything after the blank that ended the last word; empty when nothing follows.
    std::string_view text();
    // Ends a line that takes no TEXT: trailing blanks are forgiven, anything else is an error.
    void end();

private:
    std::string_view rest_;
};

// Whole numbers as a scenario writes them: decimal digits, with a leading minus where allowed.
long long parseInteger(std::string_view word, std::string_view what, long long min, long long max);

}  // namespace scenario
