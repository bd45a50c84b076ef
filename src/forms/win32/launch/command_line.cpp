/*
 * Finds where a raw command line's tail begins, an auto-start line's password within it, and
 * whether its texts are too long.
 */
#include "forms/win32/launch/command_line.h"

#include "lock/lock_limits.h"
#include "startup/auto_start_line.h"

namespace forms::win32 {
namespace {
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
}  // namespace

std::size_t commandTailStart(std::u16string_view line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == u'"') {
        const std::size_t close = line.find(u'"', 1);
        // An unclosed quote makes the whole line the name, so the tail is empty: "a b (four
        // characters, starting with a quote) gives 4.
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !isBlank(line[i])) ++i;
    }
    while (i < line.size() && isBlank(line[i])) ++i;
    return i;
}

Span autoStartPassword(std::u16string_view tail) {
    if (!karvelo::isAutoStartLine(tail)) return {};
    const auto fields = karvelo::splitAutoStartLine(tail);
    return {fields.kPasswordStart, fields.password.size()};
}

static_assert(lock::kMaxLockText == 65536, "the refusal's line names the limit");

bool autoStartTooLong(std::string_view line) {
    const auto fields = karvelo::splitAutoStartLine(line);
    // Both sizes are counted in UTF-8 bytes, as the refusal's line says.
    return fields.password.size() > lock::kMaxLockText || fields.marquee.size() > lock::kMaxLockText;
}

}  // namespace forms::win32
