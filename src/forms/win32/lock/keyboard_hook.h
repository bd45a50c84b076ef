#pragma once
// The lock's low-level keyboard hook (WH_KEYBOARD_LL), on a thread of its own with its own
// message loop: Windows drops a hook that does not answer within LowLevelHooksTimeout, and
// the window thread blocks in message boxes, menus and handlers. It is put in again every
// 10 ms and whenever another program takes the foreground, in case Windows dropped it, or
// another program's hook went in ahead of it. KeyFilter decides.
#include <atomic>
#include <cstdint>

#include <windows.h>

namespace forms::win32 {

class KeyboardHook {
public:
    KeyboardHook() = default;
    ~KeyboardHook() { stop(); }
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;

    // Installs the hook (once its thread has it, or it failed); false when Windows refused it.
    bool start();
    void stop();
    bool running() const { return thread_ != nullptr; }
    // Not stuck: stopped, or its thread has answered within the last two seconds (it pumps
    // many times a second).
    bool alive() const;

    // Time spent in the hook's callback, for the benchmark: keys seen and counter ticks.
    struct Cost {
        std::uint64_t keys = 0;
        std::uint64_t ticks = 0;
        std::uint64_t swallowed = 0;
        // Times the hook was put in again, and counter ticks spent doing it.
        std::uint64_t reinstalls = 0;
        std::uint64_t reinstallTicks = 0;
    };
    static Cost cost();

private:
    static DWORD WINAPI ThreadMain(void* self);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE ready_ = nullptr;
    std::atomic<bool> installed_{false};
    std::atomic<std::uint64_t> answeredMs_{0};
};

}  // namespace forms::win32
