// The guard's loop. It reads what the program says through the pipe, looks at the foreground
// many times a second while a lock screen is up, and when the program goes without an
// ordinary end under a lock screen, turns on Windows' own lock at once and starts the program
// again with the same lock (its mode, password and marquee handed over through a pipe of its
// own). After Windows' unlock that lock is on the screen; its right password ends both.
// What it does is said with OutputDebugString (no secret in it), for a debugger or a test.
#include "forms/win32/guard/guard_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "forms/win32/shared/detached_start.h"
#include "forms/win32/lock/guard_link.h"
#include "forms/win32/guard/guard_policy.h"
#include "forms/win32/shared/guard_protocol.h"
#include "forms/win32/shared/hotkey_flags.h"
#include "forms/win32/guard/protected_lock.h"
#include "forms/win32/shared/taskbars.h"
#include "lock/guard_machine.h"
#include "lock/guard_telling.h"

#include <windows.h>

namespace forms::win32 {
namespace {

constexpr DWORD kLookEveryMs = 50;
// How often the guard says it is alive; how long the program may be silent under a lock
// screen before Windows' lock goes on, and before it is taken for stuck, ended and started
// again. The two differ: the program's window thread waits on other programs' threads now
// and then (under Wine the restore relay, with another program's window in front, waits for
// several seconds), and a program that is only slow must not lose its lock screen for it.
constexpr std::int64_t kBeatEveryMs = 250;
constexpr std::int64_t kSilentMs = 2000;
constexpr std::int64_t kStuckMs = 15000;
constexpr int kStartsPerMinute = 5;

// Nothing can bring the lock back: Windows' lock holds, and behind it the desktop is given
// back as the program's own end would have: every taskbar shown, Ctrl-Alt-Delete released,
// the pointer free, the accessibility hot keys as they were.
void giveDesktopBack(const std::optional<HotKeyFlags>& before) {
    setEveryTaskbar(true);
    BOOL scratch = FALSE;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, &scratch, 0);
    ClipCursor(nullptr);
    if (before) restoreHotKeyFlags(*before);
}

void say(const char* what) {
    char line[300];
    std::snprintf(line, sizeof(line), "karvelo-guard: %s\n", what);
    OutputDebugStringA(line);
}

class Guard {
public:
    Guard(HANDLE pipe, HANDLE program, HANDLE reply) : pipe_(pipe), program_(program), reply_(reply) {}
    int run();

private:
    void drain();
    void apply(lock::GuardEventKind kind, bool exitedZero = false);
    void carryOut(unsigned actions);
    void lockWorkstation(const char* why);
    void restart();
    bool startAgain();
    Foreground whoHasTheForeground() const;

    bool sayHello();

    HANDLE pipe_;
    HANDLE program_;
    // Where this guard answers the program that started it (none for a program it started).
    HANDLE reply_;
    lock::GuardState state_;
    GuardPolicy policy_;
    // The lock to bring back, as the message a program started again reads; and the hot-key
    // flags from before it (nothing secret).
    ProtectedLock lock_;
    std::optional<HotKeyFlags> before_;
    GuardMessageReader reader_;
    // The program's beats: looked for from its first lock message on, until it says none.
    bool beatsWatched_ = false;
    bool silenceLocked_ = false;
    std::int64_t lastHeardMs_ = 0;
    std::int64_t lastBeatMs_ = 0;
    void beat();
    lock::StartLimit starts_{kStartsPerMinute};
    int status_ = 0;
};

// The state machine (lock/guard_machine.h) carried out on Windows: holding is Windows' own
// lock, a restart is the program started again with the same lock, and the last resort is
// Windows' lock left to stand with the desktop given back behind it.
void Guard::apply(lock::GuardEventKind kind, bool exitedZero) {
    const lock::GuardStep step =
        lock::guardStep(state_, {kind, static_cast<std::int64_t>(GetTickCount64()), exitedZero});
    state_ = step.state;
    carryOut(step.actions);
}

void Guard::carryOut(unsigned actions) {
    if (actions & lock::kSayAbnormalEnd) say("the program ended under a lock screen");
    if (actions & lock::kHoldInput) lockWorkstation("the program ended under a lock screen");
    if (actions & lock::kKillProgram) TerminateProcess(program_, 1);
    if (actions & lock::kWipeSecret) {
        lock_.wipe();
        before_.reset();
    }
    // No hand-over on Windows: the new program holds its lock screen itself.
    if (actions & lock::kHandOver) apply(lock::GuardEventKind::HandOverDone);
    if (actions & lock::kSayBack) say("the lock is back");
    if (actions & lock::kRestart) restart();
    if (actions & lock::kLastResort) {
        giveDesktopBack(before_);
        say("the lock could not be started again; the desktop is given back behind Windows' lock");
        status_ = 1;
    }
}

void Guard::drain() {
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe_, buffer, sizeof(buffer), &got, nullptr) || got == 0) break;
        lastHeardMs_ = static_cast<std::int64_t>(GetTickCount64());
        silenceLocked_ = false;
        reader_.add(buffer, got);
        SecureZeroMemory(buffer, sizeof(buffer));
    }
    while (auto message = reader_.next()) {
        switch (message->kind) {
            case GuardMessage::Kind::Lock: {
                std::string bytes = encodeGuardMessage(*message);
                lock_.store(bytes);
                wipe(bytes);
                before_ = message->lock.before;
                policy_.lockShown(true);
                beatsWatched_ = true;
                apply(lock::GuardEventKind::Locked);
                break;
            }
            case GuardMessage::Kind::Alive:
                break;
            case GuardMessage::Kind::NoLock:
                beatsWatched_ = false;
                policy_.lockShown(false);
                apply(lock::GuardEventKind::Unlocked);
                break;
            case GuardMessage::Kind::OrdinaryEnd:
                beatsWatched_ = false;
                policy_.endingOrdinarily();
                apply(lock::GuardEventKind::EndingSaid);
                break;
        }
        wipe(message->lock.password);
    }
}

void Guard::lockWorkstation(const char* why) {
    const BOOL done = LockWorkStation();
    char line[256];
    std::snprintf(line, sizeof(line), "LockWorkStation (%s): %s", why, done ? "locked" : "refused");
    say(line);
}

Foreground Guard::whoHasTheForeground() const {
    const HWND window = GetForegroundWindow();
    if (!window) return Foreground::Nobody;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid == GetProcessId(program_) || pid == GetCurrentProcessId() ? Foreground::Ours : Foreground::Another;
}

void Guard::restart() {
    if (lock_.held() && startAgain()) {
        apply(lock::GuardEventKind::RestartStarted);
        return;
    }
    apply(lock::GuardEventKind::RestartFailed);
}

bool Guard::startAgain() {
    if (!starts_.take(static_cast<std::int64_t>(GetTickCount64()))) return false;
    HANDLE linkRead = nullptr, linkWrite = nullptr, lockRead = nullptr, lockWrite = nullptr;
    if (!CreatePipe(&linkRead, &linkWrite, nullptr, 0)) return false;
    if (!CreatePipe(&lockRead, &lockWrite, nullptr, 0)) {
        CloseHandle(linkRead);
        CloseHandle(linkWrite);
        return false;
    }
    HANDLE aliveRead = nullptr, aliveWrite = nullptr;
    if (!CreatePipe(&aliveRead, &aliveWrite, nullptr, 0)) {
        for (HANDLE h : {linkRead, linkWrite, lockRead, lockWrite}) CloseHandle(h);
        return false;
    }
    // The new program watches this guard as this guard watches it.
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, 0);
    putHandles(kResumeVariable, {linkWrite, lockRead, self, aliveRead});
    // Not this guard's child: ending the guard's tree leaves the program it started.
    HANDLE program = self ? startDetachedAndWait(L"", {linkWrite, lockRead, self, aliveRead}) : nullptr;
    SetEnvironmentVariableW(kResumeVariable, nullptr);
    CloseHandle(linkWrite);
    CloseHandle(lockRead);
    CloseHandle(aliveRead);
    if (self) CloseHandle(self);
    if (!program) {
        CloseHandle(linkRead);
        CloseHandle(lockWrite);
        CloseHandle(aliveWrite);
        return false;
    }
    // The lock goes through the pipe's buffer at once; the program reads it as it starts.
    lock_.writeTo(lockWrite);
    CloseHandle(lockWrite);
    CloseHandle(program_);
    CloseHandle(pipe_);
    if (reply_) CloseHandle(reply_);
    program_ = program;
    pipe_ = linkRead;
    reply_ = aliveWrite;
    beatsWatched_ = false;
    reader_ = GuardMessageReader{};
    // Until the new program says otherwise, the lock it was started with is the one up.
    policy_ = GuardPolicy{};
    policy_.lockShown(true);
    say("the lock is started again");
    return true;
}

// The program takes no process id on trust: this guard puts a handle of its own process into
// the program's and says which, on the pipe only it and its starter were given.
bool Guard::sayHello() {
    HANDLE inProgram = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), program_, &inProgram,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, 0))
        return false;
    const std::string hello = encodeGuardReply(
        {GuardReply::Kind::Hello, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(inProgram))});
    return writeAll(reply_, hello);
}

// Says it is alive; and a program silent too long under a lock screen (suspended, its
// window thread or its hook's thread stuck) is hung: Windows' lock, then it is ended, and is
// brought back as a killed one is.
void Guard::beat() {
    const auto now = static_cast<std::int64_t>(GetTickCount64());
    if (reply_ && now - lastBeatMs_ >= kBeatEveryMs) {
        lastBeatMs_ = now;
        writeAll(reply_, encodeGuardReply({GuardReply::Kind::Alive, 0}));
    }
    if (!beatsWatched_ || !state_.programRunning) return;
    const std::int64_t silent = now - lastHeardMs_;
    if (silent > kSilentMs && !silenceLocked_) {
        silenceLocked_ = true;
        char line[80];
        std::snprintf(line, sizeof(line), "the program has been silent for %lld ms", static_cast<long long>(silent));
        say(line);
        lockWorkstation("the program is not answering under a lock screen");
    }
    if (silent > kStuckMs) {
        beatsWatched_ = false;
        say("the program is stuck; it is ended and started again");
        TerminateProcess(program_, 1);
    }
}

int Guard::run() {
    // A program already gone (killed before this guard was up) cannot be told; the lock it
    // told the pipe is brought back all the same. A program still running that cannot be told
    // does not count on this guard: nothing is left for it to do.
    if (reply_ && !sayHello() && WaitForSingleObject(program_, 0) != WAIT_OBJECT_0) {
        say("cannot tell the program it is up");
        return 1;
    }
    say("watching");
    for (;;) {
        if (state_.phase == lock::GuardPhase::Done) return 0;
        if (state_.phase == lock::GuardPhase::LastResort) return status_;
        // With no program running (a restart is due) there is nothing to wait on but time.
        const DWORD waited =
            state_.programRunning ? WaitForSingleObject(program_, kLookEveryMs) : (Sleep(kLookEveryMs), WAIT_TIMEOUT);
        if (state_.programRunning) drain();
        if (waited == WAIT_OBJECT_0) {
            DWORD code = 1;
            GetExitCodeProcess(program_, &code);
            apply(lock::GuardEventKind::ProgramGone, code == 0);
            if (state_.phase == lock::GuardPhase::Done) say("the program ended; nothing to bring back");
            // The first restart is due at once.
            apply(lock::GuardEventKind::Tick);
            continue;
        }
        if (waited != WAIT_TIMEOUT) return 1;
        apply(lock::GuardEventKind::Tick);
        if (!state_.programRunning) continue;
        beat();
        if (policy_.foregroundSeen(whoHasTheForeground(), static_cast<std::int64_t>(GetTickCount64()))) {
            // Which program it was, for whoever reads the debug output.
            char why[160];
            wchar_t cls[64] = L"";
            DWORD pid = 0;
            if (const HWND front = GetForegroundWindow()) {
                GetClassNameW(front, cls, 64);
                GetWindowThreadProcessId(front, &pid);
            }
            std::snprintf(why, sizeof(why),
                          "another program holds the foreground over the lock screen: %ls, process %lu", cls, pid);
            lockWorkstation(why);
        }
    }
}

}  // namespace

int runGuardIfAsked() {
    const std::vector<HANDLE> handles = takeHandles(kGuardRoleVariable, 3);
    if (handles.empty()) return -1;
    Guard guard(handles[0], handles[1], handles[2]);
    return guard.run();
}

}  // namespace forms::win32
