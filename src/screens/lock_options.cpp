/*
 * Carries out the lock steps the two screens share by reading the more-options dialog: the tick of
 * one box decides Ctrl-Alt-Delete, and another box's published tag decides the taskbar.
 */
#include "screens/lock_options.h"

#include "forms/text.h"
#include "lockdown/lockdown.h"
#include "settings/more_options_dialog.h"

namespace karvelo::lock_options {

void ApplyCtrlAltDel() {
    // Only a value of exactly 1 (ticked) blocks the key combination; any other value unblocks it.
    if (forms::form<Form4>().Check1.Value() == 1) Module1::BlockCtrlAltDel();
    else Module1::UnblockCtrlAltDel();
}

void ApplyTaskbar() {
    if (IsOn(forms::form<Form4>().Check9.Tag())) Module1::HideTaskbar();
    else Module1::ShowTaskbar();
}

bool NumberIs(const std::string& published, double number) {
    const auto value = forms::ToNumber(published);
    return value && *value == number;
}

bool CaseBlindMatch(const std::string& typed, const std::string& password) {
    std::string typedUpper = forms::UCase(typed);
    std::string passwordUpper = forms::UCase(password);
    // Example: "Secret" and "SECRET" match here; the upper-cased copies are wiped before the
    // result is returned.
    const bool match = typedUpper == passwordUpper;
    // Both are the password, or a guess at it: no copy is left behind.
    forms::WipeText(typedUpper);
    forms::WipeText(passwordUpper);
    return match;
}

}  // namespace karvelo::lock_options
