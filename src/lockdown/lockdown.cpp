#include "lockdown/lockdown.h"

#include <cstdint>

#include "lockdown/user32_access.h"

namespace karvelo::Module1 {
namespace {

// The display counter is moved by so many steps that one call of either procedure wins
// over whatever the counter held before.
constexpr std::int16_t kCursorSteps = 9999;
constexpr int kPinX = 350;
constexpr int kPinY = 0;
constexpr user32::Bool kTrueAllBits = -1;

void setTaskbar(user32::Uint flags) {
    user32::User32& api = User32Api();
    const user32::Hwnd taskbar = api.FindWindowA("Shell_traywnd", "");
    api.SetWindowPos(taskbar, user32::kHwndTop, 0, 0, 0, 0, flags);
}

void setScreenSaverRunning(user32::Uint on) {
    // The system may store the previous state here: room for a four-byte BOOL.
    user32::Bool scratch = 0;
    User32Api().SystemParametersInfoA(user32::kSpiSetScreenSaverRunning, on, &scratch, 0);
}

}  // namespace

void CursorOn() {
    user32::User32& api = User32Api();
    for (std::int16_t i = 1; i <= kCursorSteps; ++i) api.ShowCursor(kTrueAllBits);
}

void CursorOff() {
    user32::User32& api = User32Api();
    for (std::int16_t i = 1; i <= kCursorSteps; ++i) api.ShowCursor(0);
}

void PinCursor() { User32Api().SetCursorPos(kPinX, kPinY); }

void HideTaskbar() { setTaskbar(user32::kSwpHideWindow); }

void ShowTaskbar() { setTaskbar(user32::kSwpShowWindow); }

void BlockCtrlAltDel() { setScreenSaverRunning(static_cast<user32::Uint>(kTrueAllBits)); }

void UnblockCtrlAltDel() { setScreenSaverRunning(0); }

}  // namespace karvelo::Module1
