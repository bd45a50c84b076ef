#pragma once
// The start-up procedure. An ordinary start shows the options dialog; an auto-start line
// ("\" password "\" marquee "\" mode letter) fills the options dialog's boxes without showing
// it and opens the window of the mode letter, so that a shortcut locks the machine at once.
#include <string>

namespace karvelo::Module1 {

// The three fields of an auto-start line.
struct AutoStartFields {
    std::string password;
    std::string marquee;
    std::string mode;  // of it only its last character counts
};

void Main();
// A lock brought back after the program before it ended abnormally: Main as it runs for an
// auto-start line of these fields.
void mainResumed(const AutoStartFields& fields);
// An auto-start line: split into its fields (splitAutoStartLine), then startFromFields.
void ParseAutoStart(const std::string& line);
// What an auto-start line does once split: fills the options dialog's boxes without showing
// it and opens the window of the mode letter.
void startFromFields(const AutoStartFields& fields);
// Writes the six published options with their start-up defaults; the ticks stay as they are.
void SetDefaultTags();

}  // namespace karvelo::Module1
