// The program's entry on Windows: the raw command line, the backend, the Program on it, the
// message loop, the lock guard, and the ends that come from outside (the session, a console
// close event). The same executable is its own guard when started as one.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "forms/win32/launch/command_line.h"
#include "forms/win32/launch/command_line_copies.h"
#include "forms/win32/shared/detached_start.h"
#include "forms/win32/lock/guard_link.h"
#include "forms/win32/guard/guard_main.h"
#include "forms/win32/shared/wide_text.h"
#include "forms/win32/win32_backend.h"
#include "startup/platform_main.h"
#include "startup/program.h"

#include <windows.h>

namespace {

std::atomic<forms::win32::Win32Backend*> g_backend{nullptr};

// Runs on a thread of its own; the program is ended on the window thread, and the process
// is only let go (which ends it) once the desktop has been given back.
BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (auto* backend = g_backend.load()) backend->requestEndFromOtherThread(4000);
            return TRUE;
        default:
            return FALSE;
    }
}

// A program the guard started again reads its lock from the pipe the guard filled.
std::optional<forms::win32::LockRecord> ReadResumedLock(HANDLE pipe) {
    forms::win32::GuardMessageReader reader;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) reader.add(buffer, got);
    SecureZeroMemory(buffer, sizeof(buffer));
    CloseHandle(pipe);
    auto message = reader.next();
    if (!message || message->kind != forms::win32::GuardMessage::Kind::Lock) return std::nullopt;
    std::optional<forms::win32::LockRecord> lock{std::move(message->lock)};
    // A short password is copied, not moved: the one left here goes too.
    forms::win32::wipe(message->lock.password);
    return lock;
}

}  // namespace

int karvelo::platformMain(int argc, char** argv) {
    const int starterStatus = forms::win32::runStarterIfAsked();
    if (starterStatus >= 0) return starterStatus;
    const int guardStatus = forms::win32::runGuardIfAsked();
    if (guardStatus >= 0) return guardStatus;

    // A program the guard started again: its pipe to the guard, its lock, the guard's process.
    const std::vector<HANDLE> resume = forms::win32::takeHandles(forms::win32::kResumeVariable, 4);
    std::optional<forms::win32::LockRecord> resumed;
    if (!resume.empty()) resumed = ReadResumedLock(resume[1]);

    wchar_t* raw = GetCommandLineW();
    const std::u16string_view line(reinterpret_cast<const char16_t*>(raw));
    const std::size_t tailStart = forms::win32::commandTailStart(line);
    std::string commandLine = forms::win32::utf16ToUtf8(line.substr(tailStart));
    forms::win32::blankCommandLineCopies(argc, argv);
    // A lock the guard could not be told whole is no lock: refused before anything is shown.
    if (!resumed && forms::win32::autoStartTooLong(commandLine)) {
        forms::win32::wipe(commandLine);
        OutputDebugStringA((std::string(forms::win32::kTooLongLine) + "\n").c_str());
        const std::string said(forms::win32::kTooLongLine);
        MessageBoxW(nullptr, std::wstring(said.begin(), said.end()).c_str(), L"Karvelo 98",
                    MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        return 2;
    }

    forms::win32::Win32Backend backend(GetModuleHandleW(nullptr));
    forms::win32::GuardLink guard(resume.empty() ? nullptr : resume[0], resume.empty() ? nullptr : resume[2],
                                  resume.empty() ? nullptr : resume[3], [&backend] { backend.wake(); });
    karvelo::Program program(backend, std::move(commandLine));
    backend.attach(program.engine());
    backend.onOutsideEnd([&program] { program.endFromOutside(); });
    g_backend.store(&backend);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

    // The guard follows the lock state; it ends with the program only on an ordinary end.
    backend.afterSync = [&guard, &program, &backend] {
        auto fields = program.lockSnapshot();
        if (!fields) return guard.follow(std::nullopt);
        forms::win32::LockRecord lock{fields->mode.front(), std::move(fields->password), std::move(fields->marquee),
                                      backend.hotKeyFlagsBefore()};
        forms::win32::wipe(fields->password);
        guard.follow(std::move(lock));
        forms::win32::wipe(lock.password);
    };
    backend.guardKnowsLock = [&guard] { return guard.knowsLock(); };
    backend.beforeOrdinaryEnd = [&guard] { guard.endingOrdinarily(); };
    backend.everyTick = [&guard, &backend] { guard.beat(backend.hookAlive()); };
    backend.ticking = [&guard] { return guard.wantsBeats(); };

    // Start-up and every message run under the engine's fault policy: a fault ends the
    // program in order, the desktop given back (or, under a lock, left to the guard).
    if (resumed) {
        backend.seedHotKeyFlags(resumed->before);
        guard.resumedUnderGuard();
        // The killed program left the taskbars hidden; none shows while this one starts.
        backend.holdTaskbarsHidden();
        karvelo::Module1::AutoStartFields fields{std::move(resumed->password), std::move(resumed->marquee),
                                                 std::string(1, resumed->mode)};
        forms::win32::wipe(resumed->password);
        program.startResumed(fields);
        backend.releaseTaskbars();
        forms::win32::wipe(fields.password);
    } else {
        program.start();
    }
    backend.run();
    backend.afterSync = nullptr;
    backend.guardKnowsLock = nullptr;
    backend.beforeOrdinaryEnd = nullptr;
    backend.everyTick = nullptr;
    backend.ticking = nullptr;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_backend.store(nullptr);
    return program.exitStatus();
}
