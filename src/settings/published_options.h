#pragma once
// The six options as the rest of the program reads them: the published value is the text
// "1" or "0" in the Tag of each option's check box of the more-options dialog.
namespace karvelo::Module1 {

// Publishes pointer pinning and case-sensitive passwords as on, whatever the ticks say,
// until the more-options dialog publishes again.
void ResetMouseCaseTags();

}  // namespace karvelo::Module1
