#pragma once
// The five window-system functions the lock-down primitives are written against.
// Each backend supplies them: a simulated desktop (headless), X11, or the real user32.
// The constants carry a k prefix because <windows.h> defines the plain names as macros.
#include <climits>
#include <cstddef>
#include <cstdint>

namespace user32 {

using Hwnd = std::uintptr_t;
using Bool = int;
using Uint = unsigned int;

inline constexpr Hwnd kHwndTop = 0;
inline constexpr Hwnd kHwndTopmost = static_cast<Hwnd>(-1);

inline constexpr Uint kSwpNoSize = 0x0001;
inline constexpr Uint kSwpNoMove = 0x0002;
inline constexpr Uint kSwpNoRedraw = 0x0008;
inline constexpr Uint kSwpShowWindow = 0x0040;
inline constexpr Uint kSwpHideWindow = 0x0080;

inline constexpr Uint kSpiSetScreenSaverRunning = 97;

// Whether a FindWindowA query asks for the taskbar: class "Shell_traywnd" in any letter case
// (the window system compares class names so) and an empty or absent title.
inline bool AsksForTaskbar(const char* className, const char* windowName) {
    constexpr const char* kTaskbarClass = "shell_traywnd";
    if (!className) return false;
    std::size_t i = 0;
    for (; className[i] != '\0' && kTaskbarClass[i] != '\0'; ++i) {
        const char c = className[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kTaskbarClass[i]) return false;
    }
    return className[i] == '\0' && kTaskbarClass[i] == '\0' && (!windowName || windowName[0] == '\0');
}

// Shared by the desktops that stand in for Windows' own (the simulated one and X11's):
// the handle FindWindowA gives for the taskbar, and how a display counter kept wider than an
// int reads (the window system reports an int: the nearest one).
inline constexpr Hwnd kTaskbarWindow = 0x7A5C;
inline constexpr int CounterAsInt(std::int64_t counter) {
    return counter > INT_MAX ? INT_MAX : counter < INT_MIN ? INT_MIN : static_cast<int>(counter);
}

class User32 {
public:
    virtual ~User32() = default;
    // Returns the pointer's display counter after the change.
    virtual int ShowCursor(Bool show) = 0;
    virtual Bool SetCursorPos(int x, int y) = 0;
    // Class names compare without regard to letter case, as the window system does.
    virtual Hwnd FindWindowA(const char* className, const char* windowName) = 0;
    virtual Bool SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy, Uint flags) = 0;
    virtual Bool SystemParametersInfoA(Uint action, Uint param, void* pvParam, Uint winIni) = 0;
};

}  // namespace user32
