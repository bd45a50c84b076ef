#pragma once
// What the guard and the program both need to start the other: a bound on how often (a start
// that keeps failing is not tried in a tight loop), and the path of the one executable both run.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace forms::win32 {

class StartLimit {
public:
    explicit StartLimit(std::size_t perMinute) : perMinute_(perMinute) {}
    // Whether another start may be made now; counts it when it may.
    bool take();

private:
    std::size_t perMinute_;
    std::vector<std::uint64_t> startedAt_;
};

// This process's executable; false when its path does not fit.
bool ownExecutable(wchar_t (&path)[MAX_PATH]);

}  // namespace forms::win32
