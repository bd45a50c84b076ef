#include "forms/win32/guard_link.h"

#include <cwchar>
#include <string>

namespace forms::win32 {
namespace {


}  // namespace

bool takeHandlePair(const wchar_t* variable, HANDLE& first, HANDLE& second) {
    wchar_t value[64];
    const DWORD n = GetEnvironmentVariableW(variable, value, 64);
    if (n == 0 || n >= 64) return false;
    // Not left for any process this one starts.
    SetEnvironmentVariableW(variable, nullptr);
    wchar_t* end = nullptr;
    const unsigned long long a = std::wcstoull(value, &end, 10);
    if (!end || *end != L':') return false;
    const unsigned long long b = std::wcstoull(end + 1, &end, 10);
    if (!end || *end != L'\0') return false;
    first = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(a));
    second = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(b));
    // Only handles this process was really given are taken: a made-up value must not make it
    // read from, or later close, a handle of its own.
    return GetFileType(first) == FILE_TYPE_PIPE && (GetFileType(second) == FILE_TYPE_PIPE || GetProcessId(second) != 0);
}

void putHandlePair(const wchar_t* variable, HANDLE first, HANDLE second) {
    const std::wstring value = std::to_wstring(reinterpret_cast<std::uintptr_t>(first)) + L":" +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(second));
    SetEnvironmentVariableW(variable, value.c_str());
}

bool writeAll(HANDLE pipe, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, data.data() + at, static_cast<DWORD>(data.size() - at), &wrote, nullptr) || wrote == 0)
            return false;
        at += wrote;
    }
    return true;
}

GuardLink::~GuardLink() {
    if (pipe_) CloseHandle(pipe_);
}

bool GuardLink::start() {
    if (!starts_.take(static_cast<std::int64_t>(GetTickCount64()))) return false;
    wchar_t exe[MAX_PATH];
    if (!ownExecutable(exe)) return false;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    putHandlePair(kGuardRoleVariable, read, self);
    // The marker only names the process for people looking at the list; the role is in the
    // environment, and nothing secret is on the line.
    std::wstring line = L"\"" + std::wstring(exe) + L"\" /guard";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const BOOL started =
        self && CreateProcessW(exe, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(kGuardRoleVariable, nullptr);
    CloseHandle(read);
    if (self) CloseHandle(self);
    if (!started) {
        CloseHandle(write);
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (pipe_) CloseHandle(pipe_);
    pipe_ = write;
    telling_.guardLost();
    return true;
}

bool GuardLink::send(const GuardMessage& message) {
    if (!pipe_) return false;
    std::string bytes = encodeGuardMessage(message);
    const bool sent = writeAll(pipe_, bytes);
    wipe(bytes);
    if (!sent) {
        // The guard has gone; the next change starts another.
        CloseHandle(pipe_);
        pipe_ = nullptr;
        telling_.guardLost();
    }
    return sent;
}

void GuardLink::follow(const std::optional<LockRecord>& state) {
    if (telling_.ending()) return;
    if (telling_.follow(state) == lock::Tell::Nothing && pipe_) return;
    // A guard is started for the first lock screen; until then there is nothing to guard.
    if (!pipe_ && (!state || !start())) return;
    GuardMessage message;
    if (state) {
        message.kind = GuardMessage::Kind::Lock;
        message.lock = *state;
    }
    if (!send(message) && state && start()) send(message);
    if (pipe_) telling_.told();
    wipe(message.lock.password);
}

void GuardLink::endingOrdinarily() {
    if (!telling_.endingOrdinarily() || !pipe_) return;
    send({GuardMessage::Kind::OrdinaryEnd, {}});
    CloseHandle(pipe_);
    pipe_ = nullptr;
}

}  // namespace forms::win32
