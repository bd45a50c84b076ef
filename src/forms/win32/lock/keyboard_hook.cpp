#include "forms/win32/lock/keyboard_hook.h"

#include "forms/win32/lock/key_filter.h"

namespace forms::win32 {
namespace {

// How often the hook is put in again. Windows removes a low-level hook that once took longer
// than LowLevelHooksTimeout to answer, and says nothing; a hook put in again is also the
// newest, asked before any other program's put in since.
// Every 10 ms (the shortest timer Windows keeps): a program that puts its own hook in that
// often is asked first no more than half of the time (the figures are in docs/windows.md).
constexpr UINT kReinstallEveryMs = 10;
// Silent longer than this, the hook's thread is stuck (and Windows may have removed its hook).
constexpr std::uint64_t kStuckMs = 2000;

std::uint32_t keyOfScanCode(std::uint32_t scanCode) { return MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK_EX); }

// One hook per process: the callback has no other way to reach its state. Touched only on
// the hook's thread, apart from the counters.
KeyFilter g_filter;
std::atomic<std::uint64_t> g_keys{0};
std::atomic<std::uint64_t> g_ticks{0};
std::atomic<std::uint64_t> g_swallowed{0};
std::atomic<std::uint64_t> g_reinstalls{0};
std::atomic<std::uint64_t> g_reinstallTicks{0};

LRESULT CALLBACK OnKey(int code, WPARAM wp, LPARAM lp) {
    if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wp, lp);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
    KeyEvent event;
    event.vk = k->vkCode;
    event.down = wp == WM_KEYDOWN || wp == WM_SYSKEYDOWN;
    event.altFlag = (k->flags & LLKHF_ALTDOWN) != 0;
    event.systemMessage = wp == WM_SYSKEYDOWN || wp == WM_SYSKEYUP;
    event.injected = (k->flags & LLKHF_INJECTED) != 0;
    event.scanCode = k->scanCode;
    event.extended = (k->flags & LLKHF_EXTENDED) != 0;
    const bool swallow = g_filter.swallow(event);
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    g_keys.fetch_add(1, std::memory_order_relaxed);
    g_ticks.fetch_add(static_cast<std::uint64_t>(end.QuadPart - start.QuadPart), std::memory_order_relaxed);
    if (swallow) {
        g_swallowed.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

bool held(int vk) { return GetAsyncKeyState(vk) < 0; }

}  // namespace

KeyboardHook::Cost KeyboardHook::cost() {
    return {g_keys.load(), g_ticks.load(), g_swallowed.load(), g_reinstalls.load(), g_reinstallTicks.load()};
}

bool KeyboardHook::alive() const { return !thread_ || GetTickCount64() - answeredMs_.load() < kStuckMs; }

DWORD WINAPI KeyboardHook::ThreadMain(void* param) {
    auto* self = static_cast<KeyboardHook*>(param);
    MSG msg;
    // Makes this thread's message queue before anyone posts to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    g_filter = KeyFilter{keyOfScanCode};
    g_filter.seed(held(VK_CONTROL), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN));
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, OnKey, GetModuleHandleW(nullptr), 0);
    self->installed_ = hook != nullptr;
    self->answeredMs_ = GetTickCount64();
    SetEvent(self->ready_);
    if (!hook) return 1;
    const UINT_PTR timer = SetTimer(nullptr, 0, kReinstallEveryMs, nullptr);
    // A thread that only holds a low-level hook must keep pumping: that is where the
    // callback runs.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            self->answeredMs_ = GetTickCount64();
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            // The new one first, so no key passes between; no callback runs in between either,
            // as both calls are made here, without pumping.
            if (HHOOK fresh = SetWindowsHookExW(WH_KEYBOARD_LL, OnKey, GetModuleHandleW(nullptr), 0)) {
                UnhookWindowsHookEx(hook);
                hook = fresh;
            }
            LARGE_INTEGER end;
            QueryPerformanceCounter(&end);
            g_reinstalls.fetch_add(1, std::memory_order_relaxed);
            g_reinstallTicks.fetch_add(static_cast<std::uint64_t>(end.QuadPart - start.QuadPart),
                                       std::memory_order_relaxed);
            continue;
        }
        DispatchMessageW(&msg);
    }
    if (timer) KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    return 0;
}

bool KeyboardHook::start() {
    if (thread_) return installed_;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return false;
    thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, &threadId_);
    if (!thread_) {
        CloseHandle(ready_);
        ready_ = nullptr;
        return false;
    }
    // Raised so that its answer never waits behind the window thread's work.
    SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
    WaitForSingleObject(ready_, 5000);
    CloseHandle(ready_);
    ready_ = nullptr;
    if (!installed_) stop();
    return installed_;
}

void KeyboardHook::stop() {
    if (!thread_) return;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    thread_ = nullptr;
    threadId_ = 0;
    installed_ = false;
}

}  // namespace forms::win32
