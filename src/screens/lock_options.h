#pragma once
// What the two lock screens share: the lock-down steps both run at every load and
// activation, and the two ways they read a published option.
#include <string>

namespace karvelo::lock_options {

// Ctrl-Alt-Delete follows the tick of the protection box; the taskbar its published value.
void ApplyCtrlAltDel();
void ApplyTaskbar();

// Exact comparison with "1".
inline bool IsOn(const std::string& published) { return published == "1"; }
// The published text as a number; a text that is no number equals no number.
bool NumberIs(const std::string& published, double number);

bool CaseBlindMatch(const std::string& typed, const std::string& password);

}  // namespace karvelo::lock_options
