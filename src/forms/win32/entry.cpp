// The program's entry on Windows: the raw command line, the backend, the Program on it, the
// message loop, and the ends that come from outside (the session, a console close event).
#include <atomic>
#include <string>

#include "forms/win32/command_line.h"
#include "forms/win32/wide_text.h"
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

// Other programs can read our command line; once the program has its own copy, the password
// of an auto-start line is blanked in the process's command line.
void BlankPassword(wchar_t* tail) {
    const std::u16string_view view(reinterpret_cast<const char16_t*>(tail));
    const forms::win32::Span password = forms::win32::AutoStartPassword(view);
    for (std::size_t i = 0; i < password.length; ++i) tail[password.start + i] = L' ';
}

}  // namespace

int karvelo::platformMain(int, char**) {
    wchar_t* raw = GetCommandLineW();
    const std::u16string_view line(reinterpret_cast<const char16_t*>(raw));
    const std::size_t tailStart = forms::win32::CommandTailStart(line);
    std::string commandLine = forms::win32::Utf16ToUtf8(line.substr(tailStart));
    BlankPassword(raw + tailStart);

    forms::win32::Win32Backend backend(GetModuleHandleW(nullptr));
    karvelo::Program program(backend, std::move(commandLine));
    backend.attach(program.engine());
    backend.onOutsideEnd([&program] { program.endFromOutside(); });
    g_backend.store(&backend);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

    // Start-up and every message run under the engine's fault policy: a fault ends the
    // program in order, the desktop given back.
    program.start();
    backend.run();
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_backend.store(nullptr);
    return program.exitStatus();
}
