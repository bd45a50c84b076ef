#pragma once
// Which forms the session lock shows: the lock screens (lock/lock_screen.h); one told to
// minimise while it covers stays over the desktop, as on x11 (on its way round the restore
// relay it is replaced within the same event).
#include "forms/form.h"
#include "lock/lock_screen.h"

namespace forms::wayland {

inline bool showsAsLockScreen(const Form& form, bool coversNow) {
    if (lock::isShownLockScreen(form)) return true;
    return coversNow && form.loaded() && form.visible() && form.borderStyle() == BorderStyle::None &&
           form.windowState() == vbMinimized;
}

}  // namespace forms::wayland
