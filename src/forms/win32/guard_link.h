#pragma once
// The program's side of its lock guard (guard_main.cpp): starts the guard when the first lock
// screen comes up, tells it which lock is up (or that none is) whenever that changes, and that
// the program ends ordinarily. The guard's process is watched at all times: if it goes while
// a lock screen is up, Windows' own lock goes on at once (from the watching thread) and the
// window thread is woken to start another guard (a few times a minute at most).
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "forms/win32/guard_protocol.h"
#include "forms/win32/secret_memory.h"
#include "forms/win32/start_limit.h"

#include <windows.h>

namespace forms::win32 {

class GuardLink {
public:
    // pipe, process: a running guard's pipe (its write end) and process, when a guard started
    // this program; else null. wake: asks the window thread to look at the lock again, from
    // any thread.
    GuardLink(HANDLE pipe, HANDLE process, std::function<void()> wake);
    ~GuardLink();
    GuardLink(const GuardLink&) = delete;
    GuardLink& operator=(const GuardLink&) = delete;

    // The lock state now, taken over (its password is wiped); told to the guard when it
    // differs from what it was told last. A guard that has gone is replaced first.
    void follow(std::optional<LockRecord> state);
    // The guard already knows this lock (it started this program with it).
    void assumeToldLock(const LockRecord& lock);
    void endingOrdinarily();
    // The guard was told a lock screen is up and will bring it back if the program goes.
    bool knowsLock() const { return pipe_ && lockTold_; }

private:
    bool send(const std::string& bytes);
    bool start();
    void watch();
    void forget();
    void told(const std::string& bytes, bool lock);
    static void CALLBACK GuardGone(void* self, BOOLEAN timedOut);

    HANDLE pipe_;
    HANDLE process_;
    HANDLE wait_ = nullptr;
    std::function<void()> wake_;
    // Read by the watching thread: whether the guard was told a lock screen is up.
    std::atomic<bool> lockTold_{false};
    // What the guard was told last, as sent: the lock's record, in this process's one place
    // for its secret.
    SecretMemory told_;
    // A guard that keeps dying is started again at most three times a minute.
    StartLimit starts_{3};
};

// Set in a guard's environment: the pipe it reads and the program it watches (handle values).
inline constexpr wchar_t kGuardRoleVariable[] = L"KARVELO_GUARD";
// Set in a program the guard starts again: its pipe to the guard, the pipe of its lock, and
// the guard's process.
inline constexpr wchar_t kResumeVariable[] = L"KARVELO_RESUME";

// Handle values from a variable of this environment, which is then removed; each is a pipe or
// a process. Empty when the variable is absent or names other than `count` such handles.
std::vector<HANDLE> takeHandles(const wchar_t* variable, std::size_t count);
// Sets the variable to handle values for a process about to be started.
void putHandles(const wchar_t* variable, const std::vector<HANDLE>& handles);
// Writes all of data; false on a broken pipe.
bool writeAll(HANDLE pipe, std::string_view data);

}  // namespace forms::win32
