#pragma once
// What a lock screen is, for every backend: a borderless form maximised over the screen. A
// backend covers the desktop with it, holds the input while one is shown, and reports it to
// its guard; a form of any other shape is an ordinary window.
namespace forms {
class Form;
}

namespace lock {

// A form made to be a lock screen, shown or not (how a backend makes its window).
bool isLockScreenShape(const forms::Form& form);
// A lock screen the program shows now: loaded, visible and of that shape.
bool isShownLockScreen(const forms::Form& form);
// Whether a form's window covers the desktop as a lock screen, shown or not. A lock screen
// told to minimise while it covers (coversNow) keeps covering: no lock screen can be
// minimised, and on its way round the restore relay it is replaced within the same event.
bool keepsCovering(const forms::Form& form, bool coversNow);

}  // namespace lock
