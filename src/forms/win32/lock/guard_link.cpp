#include "forms/win32/lock/guard_link.h"

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "forms/win32/shared/detached_start.h"
#include "forms/win32/shared/start_limit.h"
#include "lock/lock_record.h"

namespace forms::win32 {
namespace {

// How long a guard may take to say it is up.
constexpr std::int64_t kHelloWaitMs = 10000;
// How often each side says it is alive under a lock screen, and how long a silence means hung.
constexpr std::int64_t kBeatEveryMs = 250;
constexpr std::int64_t kSilentMs = 2000;
constexpr std::int64_t kLongestBackoffMs = 30000;
// A guard that stood this long was no guard that keeps dying.
constexpr std::int64_t kStoodMs = 60000;

bool isPipeOrProcess(HANDLE h) { return GetFileType(h) == FILE_TYPE_PIPE || GetProcessId(h) != 0; }

std::int64_t tickMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void lockWorkstation(const char* why) {
    const BOOL done = LockWorkStation();
    std::string line = std::string("karvelo: LockWorkStation (") + why + "): " + (done ? "locked\n" : "refused\n");
    OutputDebugStringA(line.c_str());
}

// A handle the guard says it put into this process: a process of another id, running this
// executable. Anything else is no guard.
bool isGuardProcess(HANDLE h) {
    const DWORD pid = GetProcessId(h);
    if (pid == 0 || pid == GetCurrentProcessId()) return false;
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    wchar_t own[MAX_PATH];
    return QueryFullProcessImageNameW(h, 0, path, &length) && ownExecutable(own) &&
           CompareStringOrdinal(path, -1, own, -1, TRUE) == CSTR_EQUAL;
}

// The guard's replies, read until its pipe breaks.
void readReplies(const std::shared_ptr<GuardReplies>& replies, HANDLE pipe, bool helloSeen) {
    std::string pending;
    bool refused = false;
    char buffer[64];
    DWORD got = 0;
    while (!refused && ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        std::size_t used = 0;
        for (;;) {
            const auto reply = decodeGuardReply(pending.data(), pending.size(), used);
            if (used == 0) break;
            pending.erase(0, used);
            if (!reply || (reply->kind == GuardReply::Kind::Hello) == helloSeen) {
                refused = true;
                break;
            }
            if (reply->kind != GuardReply::Kind::Hello) {
                const std::lock_guard<std::mutex> lock(replies->mutex);
                replies->lastAliveMs = tickMs();
                continue;
            }
            helloSeen = true;
            const HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(reply->handle));
            // Never a handle taken on trust: one that is no guard's process is left as it is
            // (it may be another handle of this process's) and the guard counts as not come.
            if (!isGuardProcess(process)) {
                refused = true;
                break;
            }
            const std::lock_guard<std::mutex> lock(replies->mutex);
            if (replies->abandoned) {
                CloseHandle(process);
            } else {
                replies->proven = process;
                replies->lastAliveMs = tickMs();
                if (replies->wake) replies->wake();
            }
        }
    }
    CloseHandle(pipe);
    const std::lock_guard<std::mutex> lock(replies->mutex);
    if (replies->abandoned) return;
    replies->gone = true;
    // A guard that never came, under a lock screen: nothing stands behind it until another
    // one is up.
    if (!helloSeen || refused) {
        if (replies->lockUp) lockWorkstation("no guard came under a lock screen");
        if (replies->wake) replies->wake();
    }
}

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

GuardLink::GuardLink(HANDLE pipe, HANDLE process, HANDLE reply, std::function<void()> wake)
    : pipe_(pipe), process_(process), wake_(std::move(wake)) {
    std::random_device random;
    digestKey_ = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    if (process_) provenAtMs_ = tickMs();
    if (reply) {
        // The guard that started this program gave its process itself: no hello to wait for.
        replies_ = std::make_shared<GuardReplies>();
        replies_->wake = wake_;
        replies_->lastAliveMs = tickMs();
        std::thread(readReplies, replies_, reply, true).detach();
    }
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

void GuardLink::guardStarted() {
    if (!replies_ || process_) return;
    HANDLE proven = nullptr;
    bool gone = false;
    {
        const std::lock_guard<std::mutex> lock(replies_->mutex);
        proven = std::exchange(replies_->proven, nullptr);
        gone = replies_->gone;
    }
    if (proven) {
        process_ = proven;
        provenAtMs_ = tickMs();
        watch();
        lockTold_ = knowsLock();
        return;
    }
    if (gone) return noGuardCame(nullptr);
    if (tickMs() - startedAtMs_ > kHelloWaitMs) noGuardCame("no guard came under a lock screen");
}

void GuardLink::noGuardCame(const char* why) {
    // (The reading thread has locked Windows already when the pipe broke.)
    if (why && lockUp_) lockWorkstation(why);
    OutputDebugStringA("karvelo: no guard came; another is tried after a while\n");
    forget();
}

void GuardLink::tellRepliesLockUp(bool up) {
    lockUp_ = up;
    if (!replies_) return;
    const std::lock_guard<std::mutex> lock(replies_->mutex);
    replies_->lockUp = up;
}

void GuardLink::watch() {
    if (process_ && !RegisterWaitForSingleObject(&wait_, process_, GuardGone, this, INFINITE, WT_EXECUTEONLYONCE))
        wait_ = nullptr;
}

void GuardLink::forget() {
    // Waits for a running callback: it must not see this link go.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    wait_ = nullptr;
    if (replies_) {
        const std::lock_guard<std::mutex> lock(replies_->mutex);
        replies_->abandoned = true;
        if (replies_->proven) CloseHandle(std::exchange(replies_->proven, nullptr));
    }
    replies_.reset();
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
    const std::int64_t now = tickMs();
    if (now < nextTryMs_) return false;
    nextTryMs_ = now + backoffMs_;
    backoffMs_ = std::min(std::max<std::int64_t>(2 * backoffMs_, 1000), kLongestBackoffMs);
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Room for the largest lock: telling one never waits on a guard still starting.
    if (!CreatePipe(&read, &write, nullptr, static_cast<DWORD>(lock::kLargestRecord + 64))) return false;
    HANDLE replyRead = nullptr;
    HANDLE replyWrite = nullptr;
    if (!CreatePipe(&replyRead, &replyWrite, nullptr, 0)) {
        CloseHandle(read);
        CloseHandle(write);
        return false;
    }
    // The guard puts a handle of its own process into this one with this.
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_DUP_HANDLE | PROCESS_TERMINATE,
                    FALSE, 0);
    putHandles(kGuardRoleVariable, {read, self, replyWrite});
    // The marker only names the process for people looking at the list; the role is in the
    // environment, and nothing secret is on the line. The starter's end tells nothing: only
    // the guard's hello does.
    HANDLE starter = self ? startDetached(L"/guard", {read, self, replyWrite}) : nullptr;
    SetEnvironmentVariableW(kGuardRoleVariable, nullptr);
    CloseHandle(read);
    CloseHandle(replyWrite);
    if (self) CloseHandle(self);
    if (!starter) {
        CloseHandle(write);
        CloseHandle(replyRead);
        return false;
    }
    CloseHandle(starter);
    forget();
    pipe_ = write;
    startedAtMs_ = now;
    replies_ = std::make_shared<GuardReplies>();
    replies_->lockUp = lockUp_;
    replies_->wake = wake_;
    std::thread(readReplies, replies_, replyRead, false).detach();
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
    tellRepliesLockUp(state.has_value());
    guardStarted();
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
        if (tickMs() - provenAtMs_ > kStoodMs) backoffMs_ = 0;
        forget();
    }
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

void GuardLink::beat(bool hookAlive) {
    guardStarted();
    if (!pipe_ || !process_ || !lockUp_ || telling_.ending()) return;
    const std::int64_t now = tickMs();
    std::int64_t heard = now;
    if (replies_) {
        const std::lock_guard<std::mutex> lock(replies_->mutex);
        heard = std::max(replies_->lastAliveMs, provenAtMs_);
    }
    if (now - heard > kSilentMs) {
        // Hung (suspended, or stuck): it would bring nothing back. Windows' lock, then it is
        // ended and another started.
        lockWorkstation("the guard is not answering under a lock screen");
        if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
        TerminateProcess(process_, 1);
        forget();
        return;
    }
    // Said only while the hook's thread answers too: a stalled hook is one Windows removes.
    if (!hookAlive && hookAnswered_) OutputDebugStringA("karvelo: the keyboard hook's thread is not answering\n");
    hookAnswered_ = hookAlive;
    if (hookAlive && now - lastBeatMs_ >= kBeatEveryMs) {
        lastBeatMs_ = now;
        send(encodeGuardMessage({GuardMessage::Kind::Alive, {}}));
    }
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
