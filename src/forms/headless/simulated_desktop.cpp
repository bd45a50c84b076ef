/*
 * Backs the user32 calls with plain fields: the pointer's display counter and position, whether
 * the taskbar shows, whether the screen saver is flagged as running, and the program's windows
 * made topmost. Calling reset centres the pointer, zeroes the counter, shows the taskbar, clears
 * the flag and empties the topmost set.
 */
#include "forms/headless/simulated_desktop.h"

#include <cstring>

namespace forms::headless {

void SimulatedDesktop::reset(int width, int height) {
    cursorCounter_ = 0;
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    taskbarShown_ = true;
    saverRunning_ = false;
    topmost_.clear();
}

int SimulatedDesktop::ShowCursor(user32::Bool show) {
    cursorCounter_ += show ? 1 : -1;
    return user32::CounterAsInt(cursorCounter_);
}

user32::Bool SimulatedDesktop::SetCursorPos(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
    return 1;
}

user32::Hwnd SimulatedDesktop::FindWindowA(const char* className, const char* windowName) {
    return user32::AsksForTaskbar(className, windowName) ? kTaskbar : 0;
}

user32::Bool SimulatedDesktop::SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int, int, int, int,
                                            user32::Uint flags) {
    // Only the taskbar handle, or a handle that isOwnWindow accepts, gets 1. Any other handle
    // fails with 0, and so does every non-taskbar handle while isOwnWindow is unset.
    const bool own = isOwnWindow && isOwnWindow(window);
    if (window != kTaskbar && !own) return 0;
    if (window == kTaskbar) {
        if (flags & user32::kSwpHideWindow) taskbarShown_ = false;
        else if (flags & user32::kSwpShowWindow) taskbarShown_ = true;
    }
    // Show and hide flags count only for the taskbar, and topmost is recorded only for the
    // program's own windows.
    if (own && insertAfter == user32::kHwndTopmost) topmost_.insert(window);
    return 1;
}

user32::Bool SimulatedDesktop::SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                                     user32::Uint) {
    // Only the screen-saver-running action is handled. The previous flag is written to pvParam
    // when one is given, then any nonzero param sets the flag.
    if (action != user32::kSpiSetScreenSaverRunning) return 0;
    if (pvParam) {
        const user32::Bool old = saverRunning_ ? 1 : 0;
        std::memcpy(pvParam, &old, sizeof old);
    }
    saverRunning_ = param != 0;
    return 1;
}

}  // namespace forms::headless
