/*
 * Limits starts to a count per rolling minute of GetTickCount64 stamps, and finds this process's
 * executable path.
 */
#include "forms/win32/start_limit.h"

namespace forms::win32 {

bool StartLimit::take() {
    const std::uint64_t now = GetTickCount64();
    // With perMinute 3 and starts at 0, 10000 and 20000, a start at 50000 is refused; at 60001 the
    // first stamp is dropped and the start is allowed.
    std::erase_if(startedAt_, [now](std::uint64_t t) { return now - t > 60000; });
    if (startedAt_.size() >= perMinute_) return false;
    startedAt_.push_back(now);
    return true;
}

bool ownExecutable(wchar_t (&path)[MAX_PATH]) {
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length != 0 && length < MAX_PATH;
}

}  // namespace forms::win32
