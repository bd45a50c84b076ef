#include "forms/x11/desktop/x11_desktop.h"

#include "forms/x11/shared/xlib.h"

#include <algorithm>
#include <cstring>

#include "forms/x11/desktop/panels.h"

namespace forms::x11 {

X11Desktop::X11Desktop(Display* display, const Atoms& atoms, InputGrabs& grabs)
    : display_(display), atoms_(atoms), grabs_(grabs) {
    // The server answers a client by the XFixes version it announced; hiding the pointer needs 4.
    int major = 4, minor = 0;
    XFixesQueryVersion(display_, &major, &minor);
}

int X11Desktop::ShowCursor(user32::Bool show) {
    const bool wasShown = counter_ >= 0;
    counter_ += show ? 1 : -1;
    const bool nowShown = counter_ >= 0;
    if (wasShown != nowShown) [[unlikely]] showPointer(nowShown);
    return user32::CounterAsInt(counter_);
}

// Kept out of ShowCursor, which runs thousands of times a pointer move and seldom gets here.
[[gnu::noinline]] void X11Desktop::showPointer(bool shown) {
    if (alone_) return;
    for (int s = 0; s < ScreenCount(display_); ++s) {
        const Window root = RootWindow(display_, s);
        if (shown) XFixesShowCursor(display_, root);
        else XFixesHideCursor(display_, root);
    }
    XFlush(display_);
}

user32::Bool X11Desktop::SetCursorPos(int x, int y) {
    if (alone_) return 1;
    XWarpPointer(display_, kXNone, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XFlush(display_);
    return 1;
}

user32::Hwnd X11Desktop::FindWindowA(const char* className, const char* windowName) {
    if (!user32::AsksForTaskbar(className, windowName) || alone_) return 0;
    // Panels we hid are still there, only unmapped.
    if (!hiddenPanels_.empty() || !findPanels(display_, atoms_).empty()) return kPanels;
    return 0;
}

user32::Bool X11Desktop::SetWindowPos(user32::Hwnd window, user32::Hwnd insertAfter, int, int, int, int,
                                      user32::Uint flags) {
    if (window == kPanels) {
        if (flags & user32::kSwpHideWindow) hidePanels();
        else if ((flags & user32::kSwpShowWindow) && !leftToGuard_) showPanels();
        return 1;
    }
    if (!isOwnWindow || !isOwnWindow(window)) return 0;
    if (insertAfter == user32::kHwndTopmost && keepAbove) keepAbove(window);
    return 1;
}

void X11Desktop::hidePanels() {
    panelsHidden_ = true;
    for (Window panel : findPanels(display_, atoms_)) {
        if (!isMapped(display_, panel)) continue;
        if (std::find(hiddenPanels_.begin(), hiddenPanels_.end(), panel) == hiddenPanels_.end())
            hiddenPanels_.push_back(panel);
        // In our save-set the server maps the panel again if we die before showing it.
        XAddToSaveSet(display_, panel);
        XUnmapWindow(display_, panel);
    }
    XFlush(display_);
}

void X11Desktop::windowMapped() {
    if (panelsHidden_) hidePanels();
}

void X11Desktop::showPanels() {
    panelsHidden_ = false;
    // Only what we hid comes back: a panel its owner had unmapped stays as it was.
    for (Window panel : hiddenPanels_) {
        XMapWindow(display_, panel);
        XRemoveFromSaveSet(display_, panel);
    }
    hiddenPanels_.clear();
    XFlush(display_);
}

user32::Bool X11Desktop::SystemParametersInfoA(user32::Uint action, user32::Uint param, void* pvParam,
                                               user32::Uint) {
    if (action != user32::kSpiSetScreenSaverRunning) return 0;
    if (pvParam) {
        const user32::Bool old = saver_ ? 1 : 0;
        std::memcpy(pvParam, &old, sizeof old);
    }
    // The backend applies the flag with holdKeyboard once the handler that set it has finished:
    // a flag turned off and on again within one event never lets go of the keyboard.
    saver_ = param != 0;
    return 1;
}

// Owner events: keys for our own windows reach them as usual; every other key is ours.
void X11Desktop::holdKeyboard(bool again) {
    const bool wanted = saver_ && !alone_ && (!mayHoldKeyboard || mayHoldKeyboard());
    if (wanted) grabs_.takeKeyboard(DefaultRootWindow(display_), true, again);
    else if (!leftToGuard_) grabs_.releaseKeyboard();
    XFlush(display_);
}

void X11Desktop::giveBack() {
    if (leftToGuard_) return;
    grabs_.releaseKeyboard();
    saver_ = false;
    showPanels();
    if (counter_ < 0) {
        showPointer(true);
        counter_ = 0;
    }
    XSync(display_, False);
}

}  // namespace forms::x11
