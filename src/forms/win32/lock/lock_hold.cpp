// The hold a lock screen keeps on the desktop while it is up, beyond what the lock-down
// primitives do: the keyboard hook, the lock screen topmost and in front (taken back from any
// other program at once, and looked at ten times a second), the pointer clipped to it, the
// accessibility hot keys off. Looked at after every message the loop handles, when the
// program has settled: the restore relay closes and brings the lock screen back inside one
// event, so the hold never drops in between.
#include <cstdio>
#include <utility>

#include "forms/win32/shared/hotkey_flags.h"
#include "forms/win32/win32_backend.h"
#include "lock/lock_screen.h"

namespace forms::win32 {
namespace {

constexpr UINT kKeepEveryMs = 100;
// Style bits that say a window's state rather than what it is: kept by other means.
constexpr LONG_PTR kStateStyles = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED | WS_CLIPSIBLINGS;
constexpr LONG_PTR kStateExStyles = WS_EX_TOPMOST;

}  // namespace

bool Win32Backend::isLockScreen(const Form& form) { return lock::isShownLockScreen(form); }

Win32Backend::FormWindow* Win32Backend::shownLockScreen() {
    // By what the program shows, not by what Windows says: a lock screen another program hid
    // is still up, and is shown again.
    for (auto& [form, fw] : forms_)
        if (isLockScreen(*fw->form)) return fw.get();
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
    const bool tick = holding_ || (ticking && ticking());
    if (tick != ticking_ && app_) {
        if (tick) SetTimer(app_, kKeepTimerId_, kKeepEveryMs, nullptr);
        else KillTimer(app_, kKeepTimerId_);
        ticking_ = tick;
    }
}

void Win32Backend::startHold() {
    holding_ = true;
    hook_.start();
    // A program the guard started again was told the flags as they were before the first lock.
    if (!hotKeysBefore_) hotKeysBefore_ = readHotKeyFlags();
    if (hotKeysBefore_) turnHotKeysOff(*hotKeysBefore_);
    LockSetForegroundWindow(LSFW_LOCK);
}

bool Win32Backend::lockScreenKeeps(FormWindow& fw, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // The program's own changes (under Quiet) go through; so does everything while the lock is
    // left to the guard or the program ends.
    if (quiet_ > 0 || ended_ || leftToGuard_) return false;
    const HWND hwnd = fw.hwnd;
    switch (msg) {
        case WM_WINDOWPOSCHANGING: {
            // Its place, size, visibility and band are the lock's own.
            auto& pos = *reinterpret_cast<WINDOWPOS*>(lp);
            pos.flags = (pos.flags & ~SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE;
            if (!(pos.flags & SWP_NOZORDER)) pos.hwndInsertAfter = HWND_TOPMOST;
            result = 0;
            return true;
        }
        case WM_STYLECHANGING: {
            auto& styles = *reinterpret_cast<STYLESTRUCT*>(lp);
            styles.styleNew = styles.styleOld;
            result = 0;
            return true;
        }
        case WM_SYSCOMMAND:
            switch (wp & 0xFFF0) {
                case SC_CLOSE: {
                    // Only the user's Alt+F4 on this window starts the restore relay.
                    if (altF4_ != hwnd) return result = 0, true;
                    altF4_ = nullptr;
                    const HWND outer = std::exchange(closingByKey_, hwnd);
                    result = DefWindowProcW(hwnd, msg, wp, lp);
                    closingByKey_ = outer;
                    return true;
                }
                case SC_MINIMIZE:
                case SC_MAXIMIZE:
                case SC_RESTORE:
                case SC_SIZE:
                case SC_MOVE:
                    return result = 0, true;
                default:
                    return false;
            }
        case WM_CLOSE:
            // Sent or posted by another program: not the user's.
            if (closingByKey_ != hwnd || InSendMessage()) return result = 0, true;
            return false;
        default:
            return false;
    }
}

bool Win32Backend::putBackLockScreen(FormWindow& lock) {
    const HWND h = lock.hwnd;
    Quiet quiet(*this);
    bool changed = false;
    if ((GetWindowLongPtrW(h, GWL_STYLE) & ~kStateStyles) != (lock.style & ~kStateStyles)) {
        SetWindowLongPtrW(h, GWL_STYLE, (lock.style & ~kStateStyles) | (GetWindowLongPtrW(h, GWL_STYLE) & kStateStyles));
        changed = true;
    }
    if ((GetWindowLongPtrW(h, GWL_EXSTYLE) & ~kStateExStyles) != (lock.exStyle & ~kStateExStyles)) {
        SetWindowLongPtrW(h, GWL_EXSTYLE,
                          (lock.exStyle & ~kStateExStyles) | (GetWindowLongPtrW(h, GWL_EXSTYLE) & kStateExStyles));
        changed = true;
    }
    if (IsIconic(h) || IsZoomed(h)) {
        ShowWindow(h, SW_RESTORE);
        changed = true;
    }
    if (!IsWindowVisible(h)) {
        ShowWindow(h, SW_SHOWNA);
        changed = true;
    }
    // Every monitor, as applyFormGeometry places a maximised form.
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    RECT want{vx, vy, vx + GetSystemMetrics(SM_CXVIRTUALSCREEN), vy + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    AdjustWindowRectEx(&want, formStyle(*lock.form), FALSE, formExStyle(*lock.form));
    RECT now{};
    if (!GetWindowRect(h, &now) || !EqualRect(&want, &now)) {
        applyFormGeometry(lock);
        changed = true;
    }
    if (changed) SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return changed;
}

void Win32Backend::countSteal(const char* what) {
    if (!steals_.taken(nowMs())) return;
    const BOOL done = LockWorkStation();
    char line[160];
    std::snprintf(line, sizeof(line), "karvelo: LockWorkStation (another program keeps taking %s): %s\n", what,
                  done ? "locked" : "refused");
    OutputDebugStringA(line);
}

void Win32Backend::keepHold(FormWindow& lock) {
    const HWND h = lock.hwnd;
    // Whatever another program changed of the window anyway is put back, and counts as taken.
    if (putBackLockScreen(lock)) {
        OutputDebugStringA("karvelo: another program changed the lock screen's window; put back\n");
        countSteal("the lock screen's window");
    }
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
