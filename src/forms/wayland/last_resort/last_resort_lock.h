#pragma once
// The guard's own session lock: the compositor's lock taken anew (as it lets a new locker do
// once the last one died), the prompt on every output, keys read through the compositor's
// keymap, and the password compared as the lock screens compare it (exactly), each check
// waiting as theirs do after a few wrong tries (lock/check_gate.h). Only the right password
// gives the session back; anything else that ends it leaves the compositor holding the session.
#include <cstdint>

#include "forms/wayland/event_loop.h"
#include "forms/wayland/input/input_sink.h"
#include "forms/wayland/last_resort/prompt_scene.h"
#include "forms/x11/guard/typed_line.h"
#include "lock/check_gate.h"
#include "lock/held_lock.h"

namespace forms::wayland {

class LastResortLock final : public InputSink, lock::CheckTimer {
public:
    explicit LastResortLock(const lock::HeldLock& held);

    // Locks the session and asks for the password until it ends; the word for the guard
    // (forms/posix/guard/last_resort_word.h), 0 for an abnormal end (the connection lost).
    char run();

private:
    void keyPressed(const KeyStroke& key) override;
    void pointerEntered(wl_pointer*, std::uint32_t, wl_surface*, double, double) override {}
    void pointerLeft(wl_surface*) override {}
    void pointerMoved(wl_surface*, double, double) override {}
    void pointerButton(wl_surface*, std::uint32_t, bool) override {}
    void armAt(std::int64_t dueMs) override;
    void disarm() override { checkDue_.disarm(); }

    void check(std::int64_t now);
    void changed() { changed_ = true; }

    const lock::HeldLock& held_;
    PollLoop loop_;
    Alarm checkDue_;
    forms::x11::guard::TypedLine typed_;
    lock::CheckGate<bool> gate_{*this};
    PromptState state_;
    PromptScene scene_{state_};
    bool locked_ = false;
    bool right_ = false;
    bool changed_ = false;
};

}  // namespace forms::wayland
