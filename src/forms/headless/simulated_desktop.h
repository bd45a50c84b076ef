#pragma once
// The desktop that the headless backend simulates behind the user32 layer: the pointer's
// display counter and position, a taskbar window, the screen-saver-running flag, topmost windows.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "lockdown/user32.h"

namespace forms::headless {

class SimulatedDesktop : public user32::User32 {
public:
    static constexpr user32::Hwnd kTaskbar = user32::kTaskbarWindow;

    // Whether a handle is one of the program's own windows.
    std::function<bool(user32::Hwnd)> isOwnWindow;

    void reset(int width, int height);

    int ShowCursor(user32::Bool show) override;
    user32::Bool SetCursorPos(int x, int y) override;
    user32::Hwnd FindWindowA(const char* className, const char* windowName) override;
    user32::Bool SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int x, int y, int cx, int cy,
                              user32::Uint flags) override;
    user32::Bool SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                       user32::Uint winIni) override;

    std::int64_t cursorCounter() const { return cursorCounter_; }
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }
    bool taskbarShown() const { return taskbarShown_; }
    bool saverRunning() const { return saverRunning_; }
    const std::set<user32::Hwnd>& topmost() const { return topmost_; }

private:
    // Wide enough that no run of pointer moves can overflow it.
    std::int64_t cursorCounter_ = 0;
    int cursorX_ = 0, cursorY_ = 0;
    bool taskbarShown_ = true;
    bool saverRunning_ = false;
    std::set<user32::Hwnd> topmost_;
};

}  // namespace forms::headless
