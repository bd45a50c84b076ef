#include "forms/win32/shared/detached_start.h"

#include <cwchar>
#include <string>

#include "forms/win32/lock/guard_link.h"
#include "forms/win32/shared/start_limit.h"

namespace forms::win32 {
namespace {

// Set in a starter's environment: the handles it hands on (their values), separated by colons.
constexpr wchar_t kStarterVariable[] = L"KARVELO_STARTER";
// How long a starter may take to start the process it was started for.
constexpr DWORD kStarterWaitMs = 10000;

std::wstring handleList(const std::vector<HANDLE>& handles) {
    std::wstring value;
    for (HANDLE h : handles) {
        if (!value.empty()) value += L':';
        value += std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
    }
    return value.empty() ? L"-" : value;
}

}  // namespace

bool createWithHandles(const wchar_t* exe, wchar_t* line, const std::vector<HANDLE>& inherit,
                       PROCESS_INFORMATION& pi) {
    for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    // Only these: any other handle of this process that happens to be inheritable stays here.
    std::vector<HANDLE> list = inherit;
    const bool listed = list.empty() || UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                                  list.data(), list.size() * sizeof(HANDLE), nullptr,
                                                                  nullptr);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.lpAttributeList = attributes;
    const BOOL started = listed && CreateProcessW(exe, line, nullptr, nullptr, list.empty() ? FALSE : TRUE,
                                                  EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi);
    DeleteProcThreadAttributeList(attributes);
    for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    return started != FALSE;
}

HANDLE startDetached(const wchar_t* arguments, const std::vector<HANDLE>& inherit) {
    wchar_t exe[MAX_PATH];
    if (!ownExecutable(exe)) return nullptr;
    std::wstring line = L"\"" + std::wstring(exe) + L"\" " + arguments;
    SetEnvironmentVariableW(kStarterVariable, handleList(inherit).c_str());
    PROCESS_INFORMATION pi{};
    const bool started = createWithHandles(exe, line.data(), inherit, pi);
    SetEnvironmentVariableW(kStarterVariable, nullptr);
    if (!started) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

HANDLE detachedProcess(HANDLE starter) {
    DWORD pid = 0;
    if (WaitForSingleObject(starter, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(starter, &pid)) pid = 0;
    CloseHandle(starter);
    return pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid)
               : nullptr;
}

HANDLE startDetachedAndWait(const wchar_t* arguments, const std::vector<HANDLE>& inherit) {
    HANDLE starter = startDetached(arguments, inherit);
    if (!starter) return nullptr;
    WaitForSingleObject(starter, kStarterWaitMs);
    return detachedProcess(starter);
}

int runStarterIfAsked() {
    wchar_t value[256];
    const DWORD n = GetEnvironmentVariableW(kStarterVariable, value, 256);
    if (n == 0 || n >= 256) return -1;
    SetEnvironmentVariableW(kStarterVariable, nullptr);
    std::vector<HANDLE> handles;
    if (std::wcscmp(value, L"-") != 0) {
        for (wchar_t* at = value; *at;) {
            wchar_t* end = nullptr;
            const unsigned long long h = std::wcstoull(at, &end, 10);
            if (end == at || (*end != L':' && *end != L'\0')) return -1;
            handles.push_back(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(h)));
            at = *end ? end + 1 : end;
        }
    }
    // Only handles this process was really given are handed on.
    DWORD flags = 0;
    for (HANDLE h : handles)
        if (!GetHandleInformation(h, &flags)) return -1;
    wchar_t exe[MAX_PATH];
    if (!ownExecutable(exe)) return 0;
    // The same command line: the marker of the process's role, never a secret.
    std::wstring line = GetCommandLineW();
    PROCESS_INFORMATION pi{};
    if (!createWithHandles(exe, line.data(), handles, pi)) return 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(pi.dwProcessId);
}

}  // namespace forms::win32
