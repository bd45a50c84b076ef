#pragma once
// The program's side of its lock guard (guard_main.cpp): starts the guard when the first lock
// screen comes up, tells it which lock is up (or that none is) whenever that changes, and that
// the program ends ordinarily. A guard that has gone is started again at the next change (a
// few times a minute at most). The guard's pipe is the program's only link to it.
#include <cstdint>
#include <optional>
#include <vector>

#include "forms/win32/guard_protocol.h"
#include "forms/win32/start_limit.h"
#include "lock/guard_telling.h"

#include <windows.h>

namespace forms::win32 {

class GuardLink {
public:
    // pipe: the write end of a running guard's pipe (a guard that started this program), or null.
    explicit GuardLink(HANDLE pipe) : pipe_(pipe) {}
    ~GuardLink();
    GuardLink(const GuardLink&) = delete;
    GuardLink& operator=(const GuardLink&) = delete;

    // The lock state now; told to the guard when it differs from what it was told last.
    // resumed: the guard already knows this lock (it started this program with it).
    void follow(const std::optional<LockRecord>& state);
    void assumeToldLock(const LockRecord& lock) { telling_.assumeTold(lock); }
    void endingOrdinarily();
    // The guard was told a lock screen is up and will bring it back if the program goes.
    bool knowsLock() const { return pipe_ && telling_.guardKnowsLock(); }

private:
    bool send(const GuardMessage& message);
    bool start();

    HANDLE pipe_;
    lock::GuardTelling<LockRecord> telling_;
    // A guard that keeps dying is started again at most three times a minute.
    lock::StartLimit starts_{3};
};

// Set in a guard's environment: the pipe it reads and the program it watches (handle values).
inline constexpr wchar_t kGuardRoleVariable[] = L"KARVELO_GUARD";
// Set in a program the guard starts again: its pipe to the guard and the pipe of its lock.
inline constexpr wchar_t kResumeVariable[] = L"KARVELO_RESUME";

// Two handle values from a variable of this environment, which is then removed: a pipe, and a
// pipe or a process. False when the variable is absent or names no such handles.
bool takeHandlePair(const wchar_t* variable, HANDLE& first, HANDLE& second);
// Sets the variable to two handle values for a process about to be started.
void putHandlePair(const wchar_t* variable, HANDLE first, HANDLE second);
// Writes all of data; false on a broken pipe.
bool writeAll(HANDLE pipe, const std::string& data);

}  // namespace forms::win32
