#pragma once
// Which forms the session lock shows: a borderless maximised form covers the desktop, as on
// x11; one told to minimise while it covers stays over the desktop (on its way round the
// restore relay it is replaced within the same event).
#include "forms/form.h"

namespace forms::wayland {

inline bool showsAsLockScreen(const Form& form, bool coversNow) {
    if (!form.loaded() || !form.visible() || form.borderStyle() != BorderStyle::None) return false;
    return form.windowState() == vbMaximized || (form.windowState() == vbMinimized && coversNow);
}

}  // namespace forms::wayland
