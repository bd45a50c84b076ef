/*
 * Judges a form as a lock screen only by its border style and window state; isShownLockScreen adds
 * that it is loaded and visible.
 */
#include "lock/lock_screen.h"

#include "forms/form.h"

namespace lock {

bool isLockScreenShape(const forms::Form& form) {
    return form.borderStyle() == forms::BorderStyle::None && form.windowState() == forms::vbMaximized;
}

bool keepsCovering(const forms::Form& form, bool coversNow) {
    return isLockScreenShape(form) || (form.borderStyle() == forms::BorderStyle::None &&
                                       form.windowState() == forms::vbMinimized && coversNow);
}

bool isShownLockScreen(const forms::Form& form) {
    return form.loaded() && form.visible() && isLockScreenShape(form);
}

}  // namespace lock
