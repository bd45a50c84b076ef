#include "forms/posix/guard/session_lock_guard.h"

#include "forms/posix/guard/last_resort_word.h"

namespace forms::guard {
namespace {
constexpr const char* kLastResortLine =
    "karvelo98: the lock cannot be started again; the guard locks the session itself and asks for the password "
    "on every output\n";
constexpr const char* kHelperAgainLine =
    "karvelo98: the guard's own lock ended abnormally; the compositor keeps the session locked and the guard "
    "locks it again\n";
constexpr const char* kEndedLine =
    "karvelo98: the right password was typed at the guard's own lock; the desktop is given back\n";
constexpr const char* kFinishedLine =
    "karvelo98: the compositor ended the guard's own lock itself; the guard's work is done\n";
constexpr const char* kRefusedLine =
    "karvelo98: the compositor does not let the guard lock the session; the guard keeps starting the lock again\n";
constexpr const char* kNoCompositorLine =
    "karvelo98: the Wayland compositor is gone; nothing is left to lock\n";
// A helper that lived this long counts as having worked: its next abnormal end is the first again.
constexpr std::int64_t kHelperSettledMs = 10000;
}  // namespace

int SessionLockGuard::lastResort() {
    say(kLastResortLine);
    helperFailures_ = 0;
    startHelper();
    return -1;
}

void SessionLockGuard::startHelper() {
    helperDueAt_ = -1;
    if (helper_.start(secret())) {
        helperStartedAt_ = nowMs();
        return;
    }
    // Nothing here can take the password: the restarts go on, and the compositor keeps the
    // session locked meanwhile.
    say(kSessionStaysLockedLine);
    apply(lock::GuardEventKind::LastResortFailed);
}

int SessionLockGuard::screenTimeoutMs() const {
    if (helperDueAt_ < 0) return -1;
    const std::int64_t left = helperDueAt_ - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

void SessionLockGuard::turn() {
    if (state().phase != lock::GuardPhase::LastResort) return;
    if (helperDueAt_ >= 0 && nowMs() >= helperDueAt_) startHelper();
    if (!helper_.running()) return;
    const int word = helper_.read();
    if (word != 0) onHelperWord(word);
}

void SessionLockGuard::onHelperWord(int word) {
    helper_.forget();
    switch (word) {
        case kLastResortEnded:
            say(kEndedLine);
            passwordRight();
            return;
        case kLastResortFinished:
            say(kFinishedLine);
            passwordRight();
            return;
        case kLastResortRefused:
            say(kRefusedLine);
            apply(lock::GuardEventKind::LastResortFailed);
            return;
        case kLastResortNoCompositor:
            say(kNoCompositorLine);
            endWith(1);
            return;
        default:
            break;
    }
    // Killed, or failed: the compositor still holds the session for it, and the helper comes
    // back, at once the first time and then after a growing wait.
    say(kHelperAgainLine);
    const std::int64_t now = nowMs();
    if (now - helperStartedAt_ >= kHelperSettledMs) helperFailures_ = 0;
    helperDueAt_ = now + lock::restartDelayMs(helperFailures_);
    ++helperFailures_;
}

}  // namespace forms::guard
