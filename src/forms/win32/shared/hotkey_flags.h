#pragma once
// The accessibility hot keys (Shift five times for Sticky Keys, Shift held for Filter Keys,
// Num Lock held for Toggle Keys, Left Alt+Left Shift+Num Lock for Mouse Keys, Left Alt+Left
// Shift+Print Screen for High Contrast) open their windows above every other or change the
// screen; while a lock screen is up their hot-key flags are off. Changed for the session only
// (never written to the user's profile) and put back exactly as they were.
#include <optional>

#include "forms/win32/shared/guard_protocol.h"

namespace forms::win32 {

std::optional<HotKeyFlags> readHotKeyFlags();
// Turns the three hot keys (and their confirmation prompts) off, the rest of each setting kept.
void turnHotKeysOff(const HotKeyFlags& now);
void restoreHotKeyFlags(const HotKeyFlags& before);

}  // namespace forms::win32
