#pragma once
// The program's side of its lock guard (guard_main.cpp): starts the guard when the first lock
// screen comes up, tells it which lock is up (or that none is) whenever that changes, and that
// the program ends ordinarily (lock/guard_telling.h decides what is told). The guard's process
// is watched at all times: if it goes while a lock screen is up, Windows' own lock goes on at
// once (from the watching thread) and the window thread is woken to start another guard (a few
// times a minute at most). Only a keyed digest of what was told is kept: the link holds no
// copy of the password.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/win32/shared/guard_protocol.h"
#include "lock/guard_telling.h"

#include <windows.h>

namespace forms::win32 {

// What the guard says back, read on a thread of its own (a blocking read) and shared with it:
// that thread may outlive the link's hold on this guard, and does nothing once abandoned.
struct GuardReplies {
    std::mutex mutex;
    bool abandoned = false;
    bool lockUp = false;          // a lock screen is up: a guard that never comes locks Windows
    HANDLE proven = nullptr;      // the guard's process, from its hello, checked
    std::int64_t lastAliveMs = 0; // when the guard last said it is alive
    bool gone = false;            // the pipe broke: the guard, or its starter before it, ended
    std::function<void()> wake;
};

class GuardLink {
public:
    // pipe, process: a running guard's pipe (its write end) and process, when a guard started
    // this program; else null. wake: asks the window thread to look at the lock again, from
    // any thread.
    // reply: the pipe a guard that started this program says it is alive on (or null).
    GuardLink(HANDLE pipe, HANDLE process, HANDLE reply, std::function<void()> wake);
    ~GuardLink();
    GuardLink(const GuardLink&) = delete;
    GuardLink& operator=(const GuardLink&) = delete;

    // The lock state now, taken over (its password is wiped); told to the guard when it
    // differs from what it was told last. A guard that has gone is replaced first.
    void follow(std::optional<LockRecord> state);
    // This program was started again by its guard with a lock: the guard holds that lock, and
    // brings it back, until this program tells it its own (the first look does).
    void resumedUnderGuard();
    void endingOrdinarily();
    // A few times a second while a lock screen is up, from the window thread's timer (which
    // runs in message boxes and menus too): tells the guard this program is alive when its
    // keyboard hook's thread is too, and replaces a guard that has been silent too long.
    void beat(bool hookAlive);
    // A lock screen is up as far as the guard knows: the beats go on.
    bool wantsBeats() const { return lockUp_ && pipe_ && process_; }
    // The guard knows a lock screen is up and will bring it back if the program goes.
    bool knowsLock() const { return pipe_ && process_ && (telling_.guardKnowsLock() || heldByGuard_); }

private:
    bool send(std::string_view bytes);
    bool start();
    void guardStarted();
    void noGuardCame(const char* why);
    void tellRepliesLockUp(bool up);
    void watch();
    void forget();
    std::uint64_t digestOf(std::string_view bytes) const;
    static void CALLBACK GuardGone(void* self, BOOLEAN timedOut);

    HANDLE pipe_;
    HANDLE process_;
    HANDLE wait_ = nullptr;
    // A guard being started: its replies, which bring its process once it has proved itself
    // (what the program tells it meanwhile waits in the pipe); when it started.
    std::shared_ptr<GuardReplies> replies_;
    std::int64_t startedAtMs_ = 0;
    bool lockUp_ = false;
    std::function<void()> wake_;
    // Read by the watching thread: knowsLock(), as of the last change.
    std::atomic<bool> lockTold_{false};
    bool heldByGuard_ = false;
    // What the guard was told, as a keyed digest of the message (no copy of its password).
    lock::GuardTelling<std::uint64_t> telling_;
    std::uint64_t digestKey_ = 0;
    // A guard that does not come, or keeps dying, is tried again after a wait that doubles
    // (1 s to 30 s); a guard that stood a minute makes the next try immediate again.
    std::int64_t nextTryMs_ = 0;
    std::int64_t backoffMs_ = 0;
    std::int64_t provenAtMs_ = 0;
    std::int64_t lastBeatMs_ = 0;
    bool hookAnswered_ = true;
};

// Set in a guard's environment: the pipe it reads, the program it watches (which it may put a
// handle of its own into) and the pipe it answers on (handle values).
inline constexpr wchar_t kGuardRoleVariable[] = L"KARVELO_GUARD";
// Set in a program the guard starts again: its pipe to the guard, the pipe of its lock, the
// guard's process, and the pipe the guard says it is alive on.
inline constexpr wchar_t kResumeVariable[] = L"KARVELO_RESUME";

// Handle values from a variable of this environment, which is then removed; each is a pipe or
// a process. Empty when the variable is absent or names other than `count` such handles.
std::vector<HANDLE> takeHandles(const wchar_t* variable, std::size_t count);
// Sets the variable to handle values for a process about to be started.
void putHandles(const wchar_t* variable, const std::vector<HANDLE>& handles);
// Writes all of data; false on a broken pipe.
bool writeAll(HANDLE pipe, std::string_view data);

}  // namespace forms::win32
