#include "forms/wayland/last_resort/last_resort_lock.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <string_view>

#include "forms/posix/guard/last_resort_word.h"
#include "forms/text.h"
#include "forms/wayland/client/connection.h"
#include "forms/wayland/lock/session_lock.h"
#include "lock/lock_limits.h"

namespace forms::wayland {
namespace {
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Alarm::Clock::now().time_since_epoch()).count();
}
}  // namespace

LastResortLock::LastResortLock(const lock::HeldLock& held)
    : held_(held), checkDue_(loop_, [this] {
          bool pressed = false;
          if (gate_.due(nowMs(), pressed)) check(nowMs());
      }) {}

void LastResortLock::armAt(std::int64_t dueMs) {
    checkDue_.armAt(Alarm::Clock::time_point(std::chrono::milliseconds(dueMs)));
}

char LastResortLock::run() {
    using forms::guard::kLastResortEnded;
    using forms::guard::kLastResortFinished;
    using forms::guard::kLastResortNoCompositor;
    using forms::guard::kLastResortRefused;
    const auto connection = Connection::open();
    if (!connection) return kLastResortNoCompositor;
    if (!connection->offersSessionLock()) return kLastResortRefused;
    if (!typed_.open(lock::kMaxLockText)) return 0;

    SessionLock lock(*connection);
    bool finished = false, wasLocked = false, lost = false;
    lock.onLocked = [this] { locked_ = true; };
    lock.onFinished = [&](bool was) {
        finished = true;
        wasLocked = was;
    };
    // Every output is covered, those that come later too.
    for (Output* output : connection->readyOutputs()) lock.cover(*output, scene_);
    connection->outputReady = [&](Output& output) {
        if (lock.state() == SessionLock::State::Asked || lock.state() == SessionLock::State::Locked)
            lock.cover(output, scene_);
    };
    connection->outputGone = [&](Output& output) { lock.uncover(output); };
    connection->outputChanged = [&](Output& output) {
        if (LockSurface* surface = lock.surfaceOn(output)) surface->rescale();
    };
    connection->startInput(loop_, *this);
    loop_.watch(connection->fd(), [&] { lost = lost || !connection->readEvents(); });

    while (!lost && !finished && !right_) {
        if (changed_) {
            changed_ = false;
            for (const auto& surface : lock.surfaces()) surface->invalidateAll();
        }
        for (const auto& surface : lock.surfaces()) surface->render();
        bool wantsWrite = false;
        if (!connection->flush(wantsWrite)) break;
        loop_.waitOnce(wantsWrite ? connection->fd() : -1, [&] {
            bool more = false;
            lost = lost || !connection->flush(more);
        });
    }
    connection->stopInput();
    loop_.unwatch(connection->fd());
    connection->outputReady = nullptr;
    connection->outputGone = nullptr;
    connection->outputChanged = nullptr;
    if (right_ && lock.state() == SessionLock::State::Locked) {
        lock.unlock();
        // Given back once the compositor has done it: only then is the guard told.
        if (connection->roundtrip()) return kLastResortEnded;
        return 0;
    }
    if (finished) {
        // The refused (or ended) lock is let go, and the compositor has seen it go, before the
        // guard hears of it and perhaps starts another locker.
        lock.withdraw();
        connection->roundtrip();
        return wasLocked ? kLastResortFinished : kLastResortRefused;
    }
    // The connection broke: the lock object is let go on this side alone, and the compositor
    // keeps the session locked for the next locker.
    return 0;
}

void LastResortLock::keyPressed(const KeyStroke& key) {
    // Nothing is typed before the compositor says the session is this lock's.
    if (!locked_ || right_) return;
    const std::int64_t now = nowMs();
    if (key.keysym == XKB_KEY_Return || key.keysym == XKB_KEY_KP_Enter) {
        // A press while a check waits joins it; what is typed meanwhile is part of it.
        if (gate_.press(true, now) == lock::Press::RunNow) {
            check(now);
            return;
        }
        state_.status = PromptState::Status::Waiting;
    } else if (key.keysym == XKB_KEY_BackSpace) {
        typed_.eraseLast();
    } else if (key.keysym == XKB_KEY_Escape) {
        typed_.clear();
    } else if (!key.ctrl && !key.alt) {
        const std::string_view text = key.text;
        for (std::size_t pos = 0; pos < text.size();) {
            char32_t c = 0;
            const std::size_t n = forms::DecodeUtf8(text, pos, c);
            if (n == 0) break;
            typed_.add(static_cast<std::uint32_t>(c));
            pos += n;
        }
    }
    if (state_.status == PromptState::Status::Wrong) state_.status = PromptState::Status::Asking;
    if (gate_.waiting()) state_.status = PromptState::Status::Waiting;
    state_.marks = typed_.characters();
    changed();
}

void LastResortLock::check(std::int64_t now) {
    const lock::LockRecord record = held_.record();
    right_ = held_.held() && typed_.matches(record.password, record.passwordLength);
    gate_.checked(right_, now);
    typed_.clear();
    state_.marks = 0;
    state_.status = right_ ? PromptState::Status::Asking : PromptState::Status::Wrong;
    changed();
}

}  // namespace forms::wayland
