#pragma once
// A text cut into the characters a user types one by one.
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// Each element is one UTF-8 code point; a byte that starts no valid sequence is a character
// of its own, as the runtime counts it.
std::vector<std::string> characters(std::string_view text);

}  // namespace scenario
