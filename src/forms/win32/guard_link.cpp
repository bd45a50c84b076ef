#include "forms/win32/guard_link.h"

#include <cwchar>
#include <random>
#include <string>
#include <utility>

#include "forms/win32/detached_start.h"

namespace forms::win32 {
namespace {

bool isPipeOrProcess(HANDLE h) { return GetFileType(h) == FILE_TYPE_PIPE || GetProcessId(h) != 0; }

}  // namespace

std::vector<HANDLE> takeHandles(const wchar_t* variable, std::size_t count) {
    wchar_t value[128];
    const DWORD n = GetEnvironmentVariableW(variable, value, 128);
    if (n == 0 || n >= 128) return {};
    // Not left for any process this one starts.
    SetEnvironmentVariableW(variable, nullptr);
    std::vector<HANDLE> handles;
    for (wchar_t* at = value; *at && handles.size() < count;) {
        wchar_t* end = nullptr;
        const unsigned long long h = std::wcstoull(at, &end, 10);
        if (end == at || (*end != L':' && *end != L'\0')) return {};
        handles.push_back(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(h)));
        at = *end ? end + 1 : end;
    }
    if (handles.size() != count) return {};
    // Only handles this process was really given are taken: a made-up value must not make it
    // read from, or later close, a handle of its own.
    for (HANDLE h : handles)
        if (!isPipeOrProcess(h)) return {};
    return handles;
}

void putHandles(const wchar_t* variable, const std::vector<HANDLE>& handles) {
    std::wstring value;
    for (HANDLE h : handles) {
        if (!value.empty()) value += L':';
        value += std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
    }
    SetEnvironmentVariableW(variable, value.c_str());
}

bool writeAll(HANDLE pipe, std::string_view data) {
    std::size_t at = 0;
    while (at < data.size()) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, data.data() + at, static_cast<DWORD>(data.size() - at), &wrote, nullptr) || wrote == 0)
            return false;
        at += wrote;
    }
    return true;
}

GuardLink::GuardLink(HANDLE pipe, HANDLE process, std::function<void()> wake)
    : pipe_(pipe), process_(process), wake_(std::move(wake)) {
    std::random_device random;
    digestKey_ = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    watch();
}

GuardLink::~GuardLink() { forget(); }

void CALLBACK GuardLink::GuardGone(void* param, BOOLEAN) {
    auto* self = static_cast<GuardLink*>(param);
    // At once, on this thread: the window thread may be busy, and nothing else would stand
    // behind the lock screen until a new guard is up.
    if (self->lockTold_.load()) {
        const BOOL done = LockWorkStation();
        OutputDebugStringA(done ? "karvelo: LockWorkStation (the guard ended under a lock screen): locked\n"
                                : "karvelo: LockWorkStation (the guard ended under a lock screen): refused\n");
    }
    if (self->wake_) self->wake_();
}

void CALLBACK GuardLink::StarterEnded(void* param, BOOLEAN) {
    auto* self = static_cast<GuardLink*>(param);
    if (self->wake_) self->wake_();
}

void GuardLink::guardStarted() {
    if (!starter_ || WaitForSingleObject(starter_, 0) != WAIT_OBJECT_0) return;
    if (starterWait_) UnregisterWaitEx(starterWait_, INVALID_HANDLE_VALUE);
    starterWait_ = nullptr;
    process_ = detachedProcess(std::exchange(starter_, nullptr));
    // No guard came of it: lost, as one that died.
    if (!process_) return forget();
    watch();
}

void GuardLink::watch() {
    if (process_ && !RegisterWaitForSingleObject(&wait_, process_, GuardGone, this, INFINITE, WT_EXECUTEONLYONCE))
        wait_ = nullptr;
}

void GuardLink::forget() {
    // Waits for a running callback: it must not see this link go.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    wait_ = nullptr;
    if (starterWait_) UnregisterWaitEx(starterWait_, INVALID_HANDLE_VALUE);
    starterWait_ = nullptr;
    if (starter_) CloseHandle(starter_);
    starter_ = nullptr;
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    if (pipe_) CloseHandle(pipe_);
    pipe_ = nullptr;
    telling_.guardLost();
    heldByGuard_ = false;
    lockTold_ = false;
}

void GuardLink::resumedUnderGuard() {
    heldByGuard_ = true;
    lockTold_ = knowsLock();
}

// FNV-1a over the message, keyed with a random number of this process's: tells a changed lock
// from the one told, without a copy of its password.
std::uint64_t GuardLink::digestOf(std::string_view bytes) const {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ digestKey_;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

bool GuardLink::start() {
    if (!starts_.take(static_cast<std::int64_t>(GetTickCount64()))) return false;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
    putHandles(kGuardRoleVariable, {read, self});
    // The marker only names the process for people looking at the list; the role is in the
    // environment, and nothing secret is on the line.
    HANDLE starter = self ? startDetached(L"/guard", {read, self}) : nullptr;
    SetEnvironmentVariableW(kGuardRoleVariable, nullptr);
    CloseHandle(read);
    if (self) CloseHandle(self);
    if (!starter) {
        CloseHandle(write);
        return false;
    }
    forget();
    pipe_ = write;
    starter_ = starter;
    if (!RegisterWaitForSingleObject(&starterWait_, starter_, StarterEnded, this, INFINITE, WT_EXECUTEONLYONCE))
        starterWait_ = nullptr;
    return true;
}

bool GuardLink::send(std::string_view bytes) {
    if (!pipe_) return false;
    const bool sent = writeAll(pipe_, bytes);
    // The guard has gone; the next change starts another.
    if (!sent) forget();
    return sent;
}

void GuardLink::follow(std::optional<LockRecord> state) {
    guardStarted();
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) forget();
    GuardMessage message;
    if (state) {
        message.kind = GuardMessage::Kind::Lock;
        message.lock = std::move(*state);
        wipe(state->password);
    }
    std::string bytes = encodeGuardMessage(message);
    wipe(message.lock.password);
    // A lock the guard cannot be told whole is not told at all (an empty message is no
    // message): the guard hears that no lock is up rather than one it would bring back cut.
    // A start asking for one is refused; this is what stands behind that.
    if (state && bytes.empty()) {
        OutputDebugStringA("karvelo: the lock is too long to tell the guard\n");
        state.reset();
        bytes = encodeGuardMessage(GuardMessage{});
    }
    const lock::Tell tell = telling_.follow(state ? std::optional(digestOf(bytes)) : std::nullopt);
    // A guard is started for the first lock screen; until then there is nothing to guard.
    if (!telling_.ending() && (tell != lock::Tell::Nothing || !pipe_) && (pipe_ || (state && start()))) {
        if (!send(bytes) && state && start()) send(bytes);
        if (pipe_) {
            telling_.told();
            heldByGuard_ = false;
        }
        lockTold_ = knowsLock();
    }
    wipe(bytes);
}

void GuardLink::endingOrdinarily() {
    if (!telling_.endingOrdinarily() || !pipe_) return;
    // Not watched any more: the guard ends as told, and that is no reason for Windows' lock.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    wait_ = nullptr;
    lockTold_ = false;
    send(encodeGuardMessage({GuardMessage::Kind::OrdinaryEnd, {}}));
    forget();
}

}  // namespace forms::win32
