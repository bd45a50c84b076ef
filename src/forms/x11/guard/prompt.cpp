/*
 * Draws the guard's own password prompt on the cover window and turns key presses into typed
 * characters, erasures and checks. show loads a font and makes a drawing context, then each change
 * of what is typed, of the status or of who holds the keyboard redraws the whole prompt from a
 * cleared window. Enter goes through the check gate: a check runs at once or waits until onTime
 * finds it due. check compares the typed line with the held lock's password and empties the line
 * either way.
 */
#include "forms/x11/guard/prompt.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "forms/posix/guard/guard_prompt_text.h"
#include "forms/x11/shared/guard_protocol.h"

namespace forms::x11::guard {
namespace {
using forms::guard::kPromptAskLine;
using forms::guard::kPromptWaitLine;
using forms::guard::kPromptWrongLine;
constexpr const char* kKeyboardAwayLine = "Another program has the keyboard. Do not type your password.";
// Stars shown at most: the count goes on, the line does not.
constexpr int kMostStars = 64;
// Left edge and baseline of row 0, in pixels from the cover's corner; later rows go down from
// here.
constexpr int kLeft = 48;
constexpr int kTop = 64;

// The character a key gives: Latin-1 keysyms are their own code points, and keysyms made from
// a code point carry it; anything else (a function key, a dead key) gives none (0).
std::uint32_t codePointOf(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<std::uint32_t>(keysym);
    // For example keysym 0x010020ac gives code point 0x20ac.
    if ((keysym & 0xff000000UL) == 0x01000000UL) return static_cast<std::uint32_t>(keysym & 0x00ffffffUL);
    return 0;
}
}  // namespace

// The context and the font exist only after a show, so a prompt never shown frees nothing.
Prompt::~Prompt() {
    if (gc_) XFreeGC(display_, gc_);
    if (font_) XFreeFont(display_, font_);
}

bool Prompt::show(Window cover) {
    if (!typed_.open(kMaxLockText)) return false;
    if (!gc_) {
        // A core font the server has in any installation, larger ones first; without one the
        // server's default font draws the text.
        const char* const fonts[] = {"-misc-fixed-medium-r-normal--20-*-*-*-*-*-iso8859-1", "10x20", "9x15", "fixed"};
        for (const char* name : fonts)
            if (!font_) font_ = XLoadQueryFont(display_, name);
        XGCValues values{};
        values.foreground = WhitePixel(display_, DefaultScreen(display_));
        values.background = BlackPixel(display_, DefaultScreen(display_));
        unsigned long mask = GCForeground | GCBackground;
        if (font_) {
            values.font = font_->fid;
            mask |= GCFont;
        }
        // Made only on the first show; a later show reuses it and its font.
        gc_ = XCreateGC(display_, cover, mask, &values);
    }
    lockScreen_ = cover;
    status_ = Showing::Asking;
    draw();
    return true;
}

void Prompt::line(int row, const char* text, int length) {
    // Rows are the font's height plus 6 pixels apart, or 18 pixels without a font: with ascent 16
    // and descent 4, row 2 sits at 64 + 2 × 26 = 116.
    const int height = font_ ? font_->ascent + font_->descent + 6 : 18;
    XDrawString(display_, lockScreen_, gc_, kLeft, kTop + row * height, text, length);
}

void Prompt::keyboardHeld(bool held) {
    if (held == keyboardHeld_) return;
    keyboardHeld_ = held;
    draw();
}

void Prompt::draw() {
    if (!lockScreen_) return;
    XClearWindow(display_, lockScreen_);
    // While another program holds the keyboard only the warning is drawn, with no stars and no
    // status line.
    if (!keyboardHeld_) {
        line(0, kKeyboardAwayLine, static_cast<int>(std::strlen(kKeyboardAwayLine)));
        XFlush(display_);
        return;
    }
    line(0, kPromptAskLine, static_cast<int>(std::strlen(kPromptAskLine)));
    char stars[kMostStars];
    const std::size_t count = typed_.characters() < kMostStars ? typed_.characters() : kMostStars;
    // No terminator is needed: line draws exactly count bytes of stars.
    std::memset(stars, '*', count);
    line(2, stars, static_cast<int>(count));
    if (status_ == Showing::Waiting) line(4, kPromptWaitLine, static_cast<int>(std::strlen(kPromptWaitLine)));
    if (status_ == Showing::Wrong) line(4, kPromptWrongLine, static_cast<int>(std::strlen(kPromptWrongLine)));
    XFlush(display_);
}

bool Prompt::onEvent(const XEvent& event, std::int64_t now) {
    if (!lockScreen_) return false;
    // A series of exposures ends with count 0, so the prompt is redrawn once per series, not once
    // per rectangle.
    if (event.type == Expose && event.xexpose.window == lockScreen_ && event.xexpose.count == 0) draw();
    if (event.type != KeyPress || event.xkey.send_event) return false;
    XKeyEvent key = event.xkey;
    char text[8];
    KeySym keysym = NoSymbol;
    // Only the keysym decides what the key does; the bytes written into text are not used.
    XLookupString(&key, text, sizeof text, &keysym, nullptr);
    if (keysym == XK_Return || keysym == XK_KP_Enter) {
        // A press while a check waits joins it; what is typed meanwhile is part of it.
        if (gate_.press(true, now) == lock::Press::RunNow) return check(now);
        status_ = Showing::Waiting;
    } else if (keysym == XK_BackSpace) {
        typed_.eraseLast();
    } else if (keysym == XK_Escape) {
        typed_.clear();
    } else if (!typed_.add(codePointOf(keysym))) {
        return false;
    }
    // Any edit clears a wrong-password notice, but a check still waiting keeps Waiting on screen.
    if (status_ == Showing::Wrong) status_ = Showing::Asking;
    if (gate_.waiting()) status_ = Showing::Waiting;
    draw();
    return false;
}

bool Prompt::onTime(std::int64_t now) {
    bool pressed = false;
    if (!gate_.due(now, pressed)) return false;
    return check(now);
}

bool Prompt::check(std::int64_t now) {
    const lock::LockRecord lock = secret_.record();
    // With no lock held nothing matches, whatever was typed.
    const bool right = secret_.held() && typed_.matches(lock.password, lock.passwordLength);
    gate_.checked(right, now);
    // Wiped after every check, right or wrong, so the next check starts from an empty line.
    typed_.clear();
    status_ = right ? Showing::Asking : Showing::Wrong;
    // A right check draws nothing more: true goes back to the caller.
    if (!right) draw();
    return right;
}

}  // namespace forms::x11::guard
