#pragma once
// What the user does: one instruction is one user event (a `type` is one per character,
// a `move` one per pointer move), each followed by the activations it set off.
#include <string_view>

#include "subject.h"
#include "words.h"

namespace scenario {

using Action = void (*)(Subject& subject, Words& words);

// The action of that instruction name, or nullptr when it is no action.
Action findAction(std::string_view instruction);

}  // namespace scenario
