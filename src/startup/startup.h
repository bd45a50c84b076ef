#pragma once
// The start-up procedure. An ordinary start shows the options dialog; an auto-start line
// ("\" password "\" marquee "\" mode letter) fills the options dialog's boxes without showing
// it and opens the window of the mode letter, so that a shortcut locks the machine at once.
#include <string>

namespace karvelo::Module1 {

void Main();
void ParseAutoStart(const std::string& line);
// Writes the six published options with their start-up defaults; the ticks stay as they are.
void SetDefaultTags();

}  // namespace karvelo::Module1
