// A lock screen's "Ok", clicked or pressed with Enter, reaches the program after the wait
// the check throttle gives (a Windows timer). A click while one waits joins the waiting one:
// it is never dropped and never run twice.
#include "forms/win32/win32_backend.h"

namespace forms::win32 {

bool Win32Backend::delayedCheck(Control& control) {
    if (control.kind() != ControlKind::CommandButton || !isLockScreen(control.parent())) return false;
    if (!engine_ || ended_ || quiet_ > 0 || pendingCheck_) return true;
    const std::int64_t wait = throttle_.delayFor(nowMs());
    if (wait <= 0 || !app_) {
        runCheck(control);
        return true;
    }
    pendingCheck_ = &control;
    SetTimer(app_, kCheckTimerId_, static_cast<UINT>(wait), nullptr);
    return true;
}

void Win32Backend::runCheck(Control& control) {
    deliver([&](Engine& e) { e.userClick(control); });
    const bool lockEnded = ended_ || !engine_ || engine_->ended() || !shownLockScreen();
    throttle_.checked(lockEnded, nowMs());
}

}  // namespace forms::win32
