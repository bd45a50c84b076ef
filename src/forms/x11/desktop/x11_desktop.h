#pragma once
// The user32 layer over X11. The pointer's display counter is kept here and the server is
// asked to hide or show the pointer only when the counter changes sign; the taskbar is the
// set of the desktop's panels; blocking Ctrl-Alt-Delete is an active keyboard grab with owner
// events, so the desktop's own key bindings never see a key while our windows keep working.
// The grab is held while the flag is on and one of our windows is in front (a lock screen, or
// the keyboard focus in one of ours): a grab kept while the user works in other programs would
// take their keyboard away, where the flag on Windows only stops Ctrl-Alt-Delete.
#include "forms/x11/shared/xlib.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "forms/x11/atoms.h"
#include "forms/x11/shared/grabs.h"
#include "lockdown/user32.h"

namespace forms::x11 {

// Final: the program holds no other user32 layer, so an optimiser that sees the whole program
// can turn the primitives' thousands of calls through the interface into plain code.
class X11Desktop final : public user32::User32 {
public:
    // The handle FindWindowA gives for the taskbar: all the desktop's panels together.
    static constexpr user32::Hwnd kPanels = user32::kTaskbarWindow;

    // grabs: the lock's, where the keyboard is taken.
    X11Desktop(Display* display, const Atoms& atoms, InputGrabs& grabs);

    // Wired by the backend: whether a handle is one of our windows, and keeping one above others.
    std::function<bool(user32::Hwnd)> isOwnWindow;
    std::function<void(user32::Hwnd)> keepAbove;
    // Whether our windows are in front, so the keyboard may be held.
    std::function<bool()> mayHoldKeyboard;

    int ShowCursor(user32::Bool show) override;
    user32::Bool SetCursorPos(int x, int y) override;
    user32::Hwnd FindWindowA(const char* className, const char* windowName) override;
    user32::Bool SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int x, int y, int cx, int cy,
                              user32::Uint flags) override;
    user32::Bool SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                       user32::Uint winIni) override;

    std::int64_t cursorCounter() const { return counter_; }
    bool saverRunning() const { return saver_; }
    bool keyboardHeld() const { return grabs_.keyboard().held(); }
    // The keyboard was wanted at the last holdKeyboard and another client had it.
    bool keyboardRefused() const { return grabs_.keyboard().refused(); }
    // Takes or lets go of the keyboard as the flag and our windows now ask; `again` grabs anew
    // even when held (something of ours, a menu, may have let go). Another client holding the
    // keyboard makes the grab fail: the caller tries again later.
    void holdKeyboard(bool again = false);
    // A window was mapped: while the taskbar is hidden, a panel coming up (or a window manager
    // still taking one on as we hid it) is hidden too.
    void windowMapped();
    // What is given back when the program ends by any road, and again after the loop as a
    // backstop: the keyboard released, the panels we hid mapped, the pointer shown.
    void giveBack();
    // The program fails under a lock its guard brings back: from now on nothing is given back
    // (the keyboard stays held, the panels hidden) until the process ends and the server lets
    // go, the moment the guard takes over. Letting go first would open a gap the guard does
    // not even know of.
    void leaveToGuard() { leftToGuard_ = true; }
    // A desktop no lock can hold (a Wayland session): from now on the pointer, the panels and
    // the keyboard are left as they are. The counter and the flag are still kept, so that the
    // handlers read what they wrote.
    void leaveDesktopAlone() { alone_ = true; }

private:
    void showPointer(bool shown);
    void hidePanels();
    void showPanels();

    Display* display_;
    const Atoms& atoms_;
    InputGrabs& grabs_;
    // Wider than what ShowCursor reports: each pointer move over a dialog adds 9999, and an
    // int would wrap to a hidden pointer after a couple of hundred thousand moves.
    std::int64_t counter_ = 0;
    bool saver_ = false;
    std::vector<Window> hiddenPanels_;
    bool panelsHidden_ = false;
    bool leftToGuard_ = false;
    bool alone_ = false;
};

}  // namespace forms::x11
