// The hold a lock screen keeps on the desktop while it is up, beyond what the lock-down
// primitives do: the keyboard hook, the lock screen topmost and in front (taken back from any
// other program at once, and looked at ten times a second), the pointer clipped to it, the
// accessibility hot keys off. Looked at after every message the loop handles, when the
// program has settled: the restore relay closes and brings the lock screen back inside one
// event, so the hold never drops in between.
#include "forms/win32/hotkey_flags.h"
#include "forms/win32/win32_backend.h"
#include "lock/lock_screen.h"

namespace forms::win32 {
namespace {

constexpr UINT kKeepEveryMs = 100;

}  // namespace

bool Win32Backend::isLockScreen(const Form& form) { return lock::isShownLockScreen(form); }

Win32Backend::FormWindow* Win32Backend::shownLockScreen() {
    for (auto& [form, fw] : forms_)
        if (isLockScreen(*fw->form) && IsWindowVisible(fw->hwnd)) return fw.get();
    return nullptr;
}

bool Win32Backend::ours(HWND window) const {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid == GetCurrentProcessId();
}

void Win32Backend::syncLock() {
    if (ended_ || leftToGuard_ || quiet_ > 0) return;
    FormWindow* lock = shownLockScreen();
    if (lock && !holding_)
        startHold();
    else if (!lock && holding_)
        endHold();
    if (lock) keepHold(*lock);
    if (afterSync) afterSync();
}

void Win32Backend::startHold() {
    holding_ = true;
    hook_.start();
    // A program the guard started again was told the flags as they were before the first lock.
    if (!hotKeysBefore_) hotKeysBefore_ = readHotKeyFlags();
    if (hotKeysBefore_) turnHotKeysOff(*hotKeysBefore_);
    LockSetForegroundWindow(LSFW_LOCK);
    if (app_) SetTimer(app_, kKeepTimerId_, kKeepEveryMs, nullptr);
}

void Win32Backend::keepHold(FormWindow& lock) {
    const HWND h = lock.hwnd;
    if (!(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
        Quiet quiet(*this);
        SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Windows lets the clip go when the desktop changes (the secure screen, its own lock).
    RECT want;
    RECT now;
    if (GetWindowRect(h, &want) && (!GetClipCursor(&now) || !EqualRect(&want, &now))) ClipCursor(&want);
    const HWND front = GetForegroundWindow();
    if (!front || !ours(front)) retakeForeground(h);
}

void Win32Backend::retakeForeground(HWND lock) {
    Quiet quiet(*this);
    const HWND front = GetForegroundWindow();
    const DWORD frontThread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
    const DWORD self = GetCurrentThreadId();
    // Joined to the thread in front, this one may take the foreground from it.
    const bool joined = frontThread && frontThread != self && AttachThreadInput(self, frontThread, TRUE);
    SetWindowPos(lock, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    BringWindowToTop(lock);
    SetForegroundWindow(lock);
    if (joined) AttachThreadInput(self, frontThread, FALSE);
}

void Win32Backend::endHold() {
    if (!holding_) return;
    holding_ = false;
    steals_.forget();
    if (app_) KillTimer(app_, kKeepTimerId_);
    hook_.stop();
    ClipCursor(nullptr);
    LockSetForegroundWindow(LSFW_UNLOCK);
    if (hotKeysBefore_) restoreHotKeyFlags(*hotKeysBefore_);
    hotKeysBefore_.reset();
}

void Win32Backend::endingByFault() {
    // The guard brings this lock back once the process is gone: until then it stands as it
    // is (windows, hook, pointer, taskbars), so the desktop never shows in between.
    if (!holding_ || !guardKnowsLock || !guardKnowsLock()) return;
    leftToGuard_ = true;
    user32_.leaveToGuard();
}

}  // namespace forms::win32
