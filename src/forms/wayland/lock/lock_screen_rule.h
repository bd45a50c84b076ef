#pragma once
// Which forms the session lock shows: the lock screens shown now, and one told to minimise
// while it covers (lock/lock_screen.h, the rule every backend keeps).
#include "forms/form.h"
#include "lock/lock_screen.h"

namespace forms::wayland {

inline bool showsAsLockScreen(const Form& form, bool coversNow) {
    return form.loaded() && form.visible() && lock::keepsCovering(form, coversNow);
}

}  // namespace forms::wayland
