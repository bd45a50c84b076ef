#pragma once
// The guard's one loop: it sleeps in poll, with no timeout, while the program lives and
// nothing happens; it wakes for what the program says, for the program's end (its process
// ending, or its socket closing) and for what another client does to its covers.
//
// The program tells it when a lock screen is up (with the lock and its windows), when none is
// up any more, and when it ends ordinarily. Only the program's own messages count: the kernel
// names every message's sender (sender.h), and a message from any other process, or one not
// exactly as the program writes it (messages.h), changes nothing and is counted and reported.
// The program ends when its process ends, whoever else holds a copy of its socket.
//
// An end without that last word is an abnormal end: with a lock screen up, the guard's cover
// is already under it and so is what the screen shows; the guard takes keyboard and pointer
// and starts the same lock again. When the new program's lock screen is up above the cover,
// the guard lets go of keyboard and pointer and tells it so, and it takes them. With no lock
// screen up the guard just ends. A restarted program's last word counts only if it then exits
// with status 0. A lock that cannot be brought back (three attempts in a row failed) is ended
// by its password all the same: the guard asks for it on its cover (prompt.h).
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "forms/x11/guard/covers.h"
#include "forms/x11/guard/hold.h"
#include "forms/x11/guard/messages.h"
#include "forms/x11/guard/prompt.h"
#include "forms/x11/guard/secret.h"

namespace forms::x11::guard {

class Watch {
public:
    Watch(Display* display, int programSocket, const char* launcherPath);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Runs until the guard's work is done; returns the exit status.
    int run();

private:
    enum class Next { Go, Done };
    Next onProgramReadable(int most);
    Next onProgramGone();
    void handle(const ProgramWord& word);
    void onLocked(const ProgramWord& word);
    void refuse(Verdict why);
    void handOver();
    void onAnchorUnmapped();
    void tryRestart();
    void failedAttempt();
    void startPrompt();
    void holdAtOnce();
    void drainX();
    void reap();
    void watchProgram(pid_t pid);
    int timeoutMs() const;
    void say(const char* line);

    Display* display_;
    int socket_;
    pid_t child_ = -1;  // a program the guard started (the first one is the guard's parent)
    pid_t program_ = -1;     // the process whose messages count
    int programExit_ = -1;   // a pidfd: readable once that process has ended
    bool programGone_ = false;  // it had ended before the guard could watch it
    int childStatus_ = 0;
    bool childReaped_ = false;
    const char* launcherPath_;
    std::uint32_t helloId_;  // an id of this connection's, told to every program (Hello)
    unsigned char* buffer_ = nullptr;  // one message at a time, wiped after each
    std::size_t bufferSize_ = 0;
    Covers covers_;
    Hold hold_;
    Secret secret_;
    Prompt prompt_;
    bool lockUp_ = false;       // the program said a lock screen is up
    bool handingOver_ = false;  // the program was told to take keyboard and pointer over
    bool ending_ = false;       // the program said it ends ordinarily
    bool restoring_ = false;    // the program died; the guard holds the screen until it is back
    bool unlocked_ = false;     // the right password was typed at the guard's prompt
    std::int64_t restartAt_ = -1;
    std::int64_t holdSince_ = -1;  // when the guard began to take keyboard and pointer
    bool eagerHold() const;
    std::int64_t childStartedAt_ = -1;
    bool childLocked_ = false;
    int failures_ = 0;
    bool failureSaid_ = false;
    unsigned long refused_ = 0;
    unsigned long nextVerdictReport_ = 1;
};

// Milliseconds on the monotonic clock.
std::int64_t nowMs();

}  // namespace forms::x11::guard
