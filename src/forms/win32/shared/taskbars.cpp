/*
 * Shows or hides the shell's taskbar windows, found by window class. The primary one is found with
 * FindWindowW, and every secondary one by walking all top-level windows with EnumWindows.
 * SetWindowPos changes only their visibility, never their position, size, order or activation.
 */
#include "forms/win32/shared/taskbars.h"

namespace forms::win32 {
namespace {

bool hasClass(HWND window, const wchar_t* name) {
    wchar_t cls[64];
    // A class name longer than the buffer is cut short and so never matches; lstrcmpiW ignores
    // case.
    return GetClassNameW(window, cls, 64) > 0 && lstrcmpiW(cls, name) == 0;
}

void setShown(HWND window, UINT showOrHide) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, showOrHide | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK OnSecondaryTaskbar(HWND window, LPARAM flags) {
    if (hasClass(window, L"Shell_SecondaryTrayWnd")) setShown(window, static_cast<UINT>(flags));
    // Returning TRUE keeps the enumeration going, so each monitor's taskbar is reached.
    return TRUE;
}

}  // namespace

bool isPrimaryTaskbar(HWND window) { return window && hasClass(window, L"Shell_TrayWnd"); }

void setSecondaryTaskbars(UINT showOrHide) { EnumWindows(OnSecondaryTaskbar, static_cast<LPARAM>(showOrHide)); }

void setEveryTaskbar(bool shown) {
    const UINT flags = shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (HWND primary = FindWindowW(L"Shell_TrayWnd", nullptr)) setShown(primary, flags);
    setSecondaryTaskbars(flags);
}

}  // namespace forms::win32
