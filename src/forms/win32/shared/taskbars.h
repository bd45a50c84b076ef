#pragma once
// Every taskbar of the desktop: the primary one ("Shell_TrayWnd") and the one on each other
// monitor ("Shell_SecondaryTrayWnd"), shown or hidden together.
#include <windows.h>

namespace forms::win32 {

bool isPrimaryTaskbar(HWND window);
// SWP_SHOWWINDOW or SWP_HIDEWINDOW on every other monitor's taskbar.
void setSecondaryTaskbars(UINT showOrHide);
// Every taskbar shown or hidden.
void setEveryTaskbar(bool shown);

}  // namespace forms::win32
