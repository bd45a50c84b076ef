#pragma once
// The user32 layer of the backend the program runs on.
#include "forms/engine.h"
#include "lockdown/user32.h"

namespace karvelo {
inline user32::User32& User32Api() { return forms::Engine::current().backend().user32(); }
}  // namespace karvelo
