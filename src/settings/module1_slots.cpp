/*
 * Holds two slots for the whole run, each unset until stored: mode kStore writes a copy and
 * returns an empty result, and any other mode returns the slot or its empty default. ResetSlots
 * unsets both.
 */
#include "settings/module1_slots.h"

namespace karvelo::Module1 {
namespace {
constexpr int kStore = 1;
std::optional<std::int16_t> g_sensitivitySlot;
std::optional<std::string> g_passwordSlot;
}  // namespace

int SaverSensitivity(int value, int mode) {
    if (mode == kStore) {
        // Narrowed to 16 bits, so a value outside -32768..32767 does not read back as it was
        // stored.
        g_sensitivitySlot = static_cast<std::int16_t>(value);
        return 0;
    }
    return g_sensitivitySlot.value_or(0);
}

std::string SharedPassword(const std::string& value, int mode) {
    if (mode == kStore) {
        g_passwordSlot = value;
        return {};
    }
    return g_passwordSlot.value_or(std::string());
}

std::optional<int> SensitivitySlotValue() {
    if (!g_sensitivitySlot) return std::nullopt;
    return *g_sensitivitySlot;
}

std::optional<std::string> PasswordSlotValue() { return g_passwordSlot; }

void ResetSlots() {
    g_sensitivitySlot.reset();
    g_passwordSlot.reset();
}

}  // namespace karvelo::Module1
