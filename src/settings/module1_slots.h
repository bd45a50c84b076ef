#pragma once
// Module1's two values for the whole run, each reached only through its accessor:
// mode 1 stores a copy of value (the result is empty), any other mode reads the slot.
// An unset slot reads as 0 and as "".
#include <cstdint>
#include <optional>
#include <string>

namespace karvelo::Module1 {

int SaverSensitivity(int value, int mode);
std::string SharedPassword(const std::string& value, int mode);

// For inspection: nullopt while the slot is unset.
std::optional<int> SensitivitySlotValue();
std::optional<std::string> PasswordSlotValue();

// A new run starts with both slots unset.
void ResetSlots();

}  // namespace karvelo::Module1
