#pragma once
// The user32 layer on Windows: each call goes straight to the real user32 function. The
// taskbar's show and hide reach every taskbar: the primary one ("Shell_TrayWnd") and the one
// on each other monitor ("Shell_SecondaryTrayWnd"), so no monitor keeps one.
#include "lockdown/user32.h"

namespace forms::win32 {

class Win32User32 final : public user32::User32 {
public:
    int ShowCursor(user32::Bool show) override;
    user32::Bool SetCursorPos(int x, int y) override;
    user32::Hwnd FindWindowA(const char* className, const char* windowName) override;
    user32::Bool SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int x, int y, int cx, int cy,
                              user32::Uint flags) override;
    user32::Bool SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                       user32::Uint winIni) override;

    // The program is ending by a fault under a lock its guard brings back: nothing it does
    // from here changes the desktop (the process goes, and Windows' own lock goes on).
    void leaveToGuard() { left_ = true; }
    // A program the guard started again, whose lock was up: every taskbar hidden before
    // anything shows, and a taskbar shown by the program's start (its lock screen's load shows
    // or hides it before the options are set) kept back until the start has settled.
    void holdTaskbarsHidden();
    void releaseTaskbars();

private:
    bool left_ = false;
    bool held_ = false;
    bool showWhenReleased_ = false;
};

}  // namespace forms::win32
