#pragma once
// The password both lock screens have until the user sets one. It is a setting, not a
// literal in the handlers: the build option KARVELO_DEFAULT_PASSWORD, overridden at run
// time by the environment variable of the same name when that holds a non-empty text.
#include <string>

namespace karvelo {
std::string DefaultPassword();
}
