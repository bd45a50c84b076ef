// A lock screen's "Ok", clicked or pressed with Enter, reaches the program when the check
// gate lets it through (lock/check_gate.h), on a Windows timer of the application window.
#include "forms/win32/win32_backend.h"

#include <algorithm>

namespace forms::win32 {

bool Win32Backend::delayedCheck(Control& control) {
    if (control.kind() != ControlKind::CommandButton || !isLockScreen(control.parent())) return false;
    if (!engine_ || ended_ || quiet_ > 0) return true;
    if (!app_) {
        runCheck(control);
        return true;
    }
    if (checkGate_.press(&control, nowMs()) == lock::Press::RunNow) runCheck(control);
    return true;
}

void Win32Backend::runCheck(Control& control) {
    deliver([&](Engine& e) { e.userClick(control); });
    const bool lockEnded = ended_ || !engine_ || engine_->ended() || !shownLockScreen();
    checkGate_.checked(lockEnded, nowMs());
}

void Win32Backend::CheckDue::armAt(std::int64_t dueMs) {
    if (!backend.app_) return;
    const std::int64_t wait = std::max<std::int64_t>(0, dueMs - backend.nowMs());
    SetTimer(backend.app_, kCheckTimerId_, static_cast<UINT>(wait), nullptr);
}

void Win32Backend::CheckDue::disarm() {
    if (backend.app_) KillTimer(backend.app_, kCheckTimerId_);
}

}  // namespace forms::win32
