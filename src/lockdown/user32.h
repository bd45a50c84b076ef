#pragma once
// The five window-system functions the lock-down primitives are written against.
// Each backend supplies them: a simulated desktop (headless), X11, or the real user32.
// The constants carry a k prefix because <windows.h> defines the plain names as macros.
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
