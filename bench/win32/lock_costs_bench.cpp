// What the Windows lock costs while it holds: the time the keyboard hook's callback takes per
// key (keys sent with SendInput through the lock's own hook: some it passes, some it keeps),
// and the working set of an idle lock guard (Karvelo98.exe started as one, told no lock is up,
// then told the program ends), next to that of a process that does nothing (this program
// started idle) as the floor any process has on the system. Prints figures; fails on none.
// Runs on Windows or under Wine:
//   karvelo_win_bench.exe [path\to\Karvelo98.exe] [keys]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/win32/lock/guard_link.h"
#include "forms/win32/shared/guard_protocol.h"
#include "forms/win32/lock/keyboard_hook.h"

namespace {

using forms::win32::GuardMessage;
using forms::win32::KeyboardHook;

INPUT Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Seconds per event, from counter ticks; 0 for no event.
double PerEvent(std::uint64_t ticks, std::uint64_t events, LARGE_INTEGER frequency) {
    return events ? static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart) / static_cast<double>(events)
                  : 0.0;
}

void HookCost(int keys) {
    KeyboardHook hook;
    if (!hook.start()) {
        std::printf("hook: Windows refused the low-level keyboard hook; no figure\n");
        return;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const KeyboardHook::Cost before = KeyboardHook::cost();
    // F24 passes (a key no keyboard has); Ctrl+Esc is kept (only its Esc, press and release).
    for (int i = 0; i < keys; ++i) {
        INPUT passed[2] = {Key(VK_F24, false), Key(VK_F24, true)};
        SendInput(2, passed, sizeof(INPUT));
        INPUT kept[4] = {Key(VK_CONTROL, false), Key(VK_ESCAPE, false), Key(VK_ESCAPE, true), Key(VK_CONTROL, true)};
        SendInput(4, kept, sizeof(INPUT));
        if (i % 64 == 0) Pump();
    }
    // The hook's thread answers as the events come; wait until it has seen them all.
    const std::uint64_t expected = before.keys + static_cast<std::uint64_t>(keys) * 6;
    for (int waited = 0; waited < 5000 && KeyboardHook::cost().keys < expected; waited += 10) {
        Pump();
        Sleep(10);
    }
    const KeyboardHook::Cost after = KeyboardHook::cost();
    hook.stop();
    const std::uint64_t seen = after.keys - before.keys;
    const double ns = 1e9 * PerEvent(after.ticks - before.ticks, seen, frequency);
    std::printf("hook: %llu key events through the callback (%llu kept), %.0f ns per key in the callback\n",
                static_cast<unsigned long long>(seen),
                static_cast<unsigned long long>(after.swallowed - before.swallowed), ns);
}

// The hook put in again every 10 ms: what one putting-in costs its thread, over two seconds.
void ReinstallCost() {
    KeyboardHook hook;
    if (!hook.start()) return;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const KeyboardHook::Cost before = KeyboardHook::cost();
    Sleep(2000);
    const KeyboardHook::Cost after = KeyboardHook::cost();
    hook.stop();
    const std::uint64_t times = after.reinstalls - before.reinstalls;
    const double us = 1e6 * PerEvent(after.reinstallTicks - before.reinstallTicks, times, frequency);
    std::printf("hook: put in again %llu times in 2 s, %.1f us each (%.2f %% of one core)\n",
                static_cast<unsigned long long>(times), us, us * static_cast<double>(times) / 2e6 * 100.0);
}

void PrintMemory(const char* who, HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters)))
        std::printf("%s: working set %.0f KiB (peak %.0f KiB), private %.0f KiB\n", who,
                    static_cast<double>(counters.WorkingSetSize) / 1024.0,
                    static_cast<double>(counters.PeakWorkingSetSize) / 1024.0,
                    static_cast<double>(counters.PrivateUsage) / 1024.0);
    else
        std::printf("%s: its memory counters could not be read (error %lu)\n", who, GetLastError());
}

void IdleWorkingSet() {
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return;
    std::wstring line = L"\"" + std::wstring(self) + L"\" --idle";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    Sleep(2000);
    PrintMemory("an idle process (the floor)", pi.hProcess);
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

void GuardWorkingSet(const wchar_t* exe) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return;
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    forms::win32::putHandles(forms::win32::kGuardRoleVariable, {read, self});
    std::wstring line = L"\"" + std::wstring(exe) + L"\" /guard";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(exe, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(forms::win32::kGuardRoleVariable, nullptr);
    CloseHandle(read);
    if (!started) {
        std::printf("guard: could not start %ls\n", exe);
        CloseHandle(write);
        return;
    }
    forms::win32::writeAll(write, forms::win32::encodeGuardMessage({GuardMessage::Kind::NoLock, {}}));
    // Idle as behind a lock: a few looks at the foreground a second.
    Sleep(2000);
    PrintMemory("guard", pi.hProcess);
    std::fflush(stdout);
    forms::win32::writeAll(write, forms::win32::encodeGuardMessage({GuardMessage::Kind::OrdinaryEnd, {}}));
    CloseHandle(write);
    CloseHandle(self);
    // The guard watches this process; it ends once this one has.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--idle") {
        Sleep(INFINITE);
        return 0;
    }
    const wchar_t* exe = argc > 1 ? argv[1] : L"Karvelo98.exe";
    const int keys = argc > 2 ? _wtoi(argv[2]) : 2000;
    HookCost(keys);
    ReinstallCost();
    std::fflush(stdout);
    GuardWorkingSet(exe);
    IdleWorkingSet();
    return 0;
}
