#include "forms/x11/x11_backend.h"

#include <FL/Fl.H>
#include "forms/x11/fltk_x.h"
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <string>

#include "forms/x11/form_window.h"
#include "forms/x11/screen_dpi.h"
#include "forms/x11/widgets/look.h"
#include "forms/x11/widgets/message_box.h"
#include "forms/x11/widgets/popup_menu.h"
#include "forms/x11/x_errors.h"

namespace forms::x11 {
namespace {
// The root is the lock's grab window: its focus events tell when a keyboard grab begins or ends.
constexpr long kRootMask = SubstructureNotifyMask | StructureNotifyMask | FocusChangeMask;

}  // namespace

X11Backend::X11Backend(Display* display)
    : display_(display),
      atoms_(display),
      defence_(display, *this, desktop_, [this] { sync(); }),
      desktop_(display, atoms_, defence_.grabs()),
      monitors_(display) {
    fl_open_display(display);
    // The program's X error policy (x_errors.h): errors racing with other clients dropped, any
    // other said on stderr; none ends the program.
    installErrorHandler();
    // Before any form is laid out: twips, fonts and fixed sizes follow the screen's density.
    setScreenDpi(screenDpi(display));
    FL_NORMAL_SIZE = scaled(12);
    // The families of the shared look; fontconfig picks a face of the same widths where one is
    // installed (Liberation, or URW's), else its default of that kind.
    // (FLTK keeps the names' pointers: they live as long as the program.)
    static const std::string sans = std::string(" ") + look::kSansFamily, sansBold = std::string("B") + look::kSansFamily,
                             serif = std::string(" ") + look::kSerifFamily,
                             serifBold = std::string("B") + look::kSerifFamily;
    Fl::set_font(FL_HELVETICA, sans.c_str());
    Fl::set_font(FL_HELVETICA_BOLD, sansBold.c_str());
    Fl::set_font(FL_TIMES, serif.c_str());
    Fl::set_font(FL_TIMES_BOLD, serifBold.c_str());
    applySharedLook();
    wmRunning_ = windowManagerRunning(display_, atoms_);

    // Other clients' windows mapping or restacking, and the desktop changing size.
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attrs{};
    XGetWindowAttributes(display_, root, &attrs);
    XSelectInput(display_, root, attrs.your_event_mask | kRootMask);
    Fl::add_system_handler(&X11Backend::systemHandler, this);

    desktop_.isOwnWindow = [this](user32::Hwnd h) { return windowOfHandle(h) != nullptr; };
    desktop_.mayHoldKeyboard = [this] { return ourWindowsInFront(); };
    desktop_.keepAbove = [this](user32::Hwnd h) {
        FormWindow* w = windowOfHandle(h);
        if (!w) return;
        w->topmost = true;
        if (w->shown()) setWmStateFlag(display_, atoms_, w->xid(), atoms_.stateAbove, true);
        defence_.restackSoon();
    };
}

X11Backend::~X11Backend() {
    Fl::remove_system_handler(&X11Backend::systemHandler);
}

// --- geometry

Rect X11Backend::firstMonitor() const { return monitors_.primary(); }

Size X11Backend::screenPixels() {
    const Rect r = firstMonitor();
    return {static_cast<double>(r.w), static_cast<double>(r.h)};
}

double X11Backend::twipsPerPixel() { return x11::twipsPerPixel(); }

Size X11Backend::frameExtra(BorderStyle style) {
    return style == BorderStyle::FixedToolWindow && wmRunning_ ? ToolFrame::extra(twipsPerPixel()) : Size{0, 0};
}

Offset X11Backend::clientOffset(BorderStyle style) const {
    return style == BorderStyle::FixedToolWindow && wmRunning_ ? Offset{ToolFrame::kBorder, ToolFrame::kTitleBar}
                                                               : Offset{0, 0};
}

// --- the runtime's calls

std::uintptr_t X11Backend::createWindow(Form& form) {
    auto window = std::make_unique<FormWindow>(*this, form);
    const auto handle = reinterpret_cast<std::uintptr_t>(window.get());
    handles_[handle] = window.get();
    windows_[&form] = std::move(window);
    return handle;
}

void X11Backend::destroyWindow(Form& form) {
    const auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    handles_.erase(reinterpret_cast<std::uintptr_t>(it->second.get()));
    it->second->retire();
    // Taken down at the next sync, after any window that replaces it is up.
    retired_.push_back(std::move(it->second));
    windows_.erase(it);
    if (toActivate_ == &form) toActivate_ = nullptr;
    defence_.restackSoon();
}

void X11Backend::formChanged(Form& form, FormProp what) {
    FormWindow* w = windowOf(form);
    if (!w) return;
    switch (what) {
        case FormProp::Caption: w->mirrorForm(); break;
        case FormProp::Geometry: w->layout(); break;
        case FormProp::WindowState:
            w->layout();
            if (w->shown() && !w->isLockScreen()) {
                if (form.windowState() == vbMinimized) w->iconize();
                else if (w->wantsLockScreen() == w->isLockScreen()) w->show();
            }
            break;
        case FormProp::Visible:
        case FormProp::Tag: break;
    }
}

void X11Backend::controlChanged(Control& control, Prop) {
    if (FormWindow* w = windowOf(control.parent())) w->mirror(control);
}

void X11Backend::activated(Form& form) {
    toActivate_ = &form;
    focusDirty_ = true;
}

void X11Backend::focusChanged(Form&, Control*) { focusDirty_ = true; }

void X11Backend::messageBox(const std::string& title, const std::string& text) {
    sync();
    const Rect area = firstMonitor();
    MessageBoxWindow box(title, text, area.x, area.y, area.w, area.h);
    box.show();
    XSetInputFocus(display_, fl_xid(&box), RevertToParent, CurrentTime);
    defence_.restackSoon();
    while (box.shown() && !(engine_ && engine_->ended())) {
        sync();
        Fl::wait(1e20);
    }
    box.hide();
}

Menu* X11Backend::popupMenu(Form&, Menu& menu) {
    sync();
    Menu* chosen = runPopupMenu(menu);
    // The menu held the keyboard and the pointer while open, and let both go when it closed.
    desktop_.holdKeyboard(true);
    defence_.grabs().forgetPointer();
    defence_.restackSoon();
    return chosen;
}

void X11Backend::dismissMenus() {
    if (Fl_Window* grab = Fl::grab()) {
        Fl::e_keysym = FL_Escape;
        Fl::handle(FL_KEYBOARD, grab);
    }
}

std::int64_t X11Backend::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count();
}

void X11Backend::timersChanged() {
    const auto due = engine_ && !engine_->ended() ? engine_->nextTimerDue() : std::nullopt;
    if (due) timer_.armAt(epoch_ + std::chrono::milliseconds(*due));
    else timer_.disarm();
}

void X11Backend::onTimer() {
    if (engine_) engine_->runDueTimers(nowMs());
}

// --- the lock screens' password checks

void X11Backend::pressLockButton(Control& button, bool byEnter) {
    if (checkGate_.press({&button, byEnter}, nowMs()) == lock::Press::RunNow) runLockCheck(button, byEnter);
}

void X11Backend::runLockCheck(Control& button, bool byEnter) {
    if (!engine_ || engine_->ended()) return;
    if (byEnter) engine_->userKey(button, Key::Enter);
    else engine_->userClick(button);
    // The right password ends the program or puts the lock screen away; anything else was wrong.
    const bool released = engine_->ended() || !shownLockScreen();
    checkGate_.checked(released, nowMs());
    // A wrong one empties the box: the focus goes back to it, so that the password typed
    // straight after goes there and not to "Ok" (the screen-saver lock hides its box instead).
    if (released) return;
    if (FormWindow* w = windowOf(button.parent()); w && w->isLockScreen() && !keyboardAway_)
        if (Control* box = w->passwordBox()) {
            engine_->userFocus(*box);
            focusDirty_ = true;
        }
}

void X11Backend::onLockCheckDue() {
    LockPress press;
    if (checkGate_.due(nowMs(), press) && press.button) runLockCheck(*press.button, press.byEnter);
}

// --- the loop

void X11Backend::run() {
    // Every step runs under the engine's fault policy: a fault ends the program in order.
    while (!ended_) engine_->guarded([this] { loopOnce(); });
    engine_->guarded([this] { giveBackDesktop(); });
}

void X11Backend::loopOnce() {
    sync();
    // Only here, with no handler of theirs on the stack, do destroyed forms' windows go.
    retired_.clear();
    Fl::wait(1e20);
}

void X11Backend::endingByFault() { leavingLock(); }

bool X11Backend::leavingLock() {
    // The guard brings this lock back when the process is gone: until then the lock stands as
    // it is (windows, keyboard, pointer, panels). The server lets go of it all with the
    // connection, and the guard, woken by the same end, takes keyboard and pointer at once.
    if (!defence_.guardKnowsLock()) return false;
    leftToGuard_ = true;
    desktop_.leaveToGuard();
    // The first frame's cover, still up, goes without letting go of the grabs it holds.
    if (earlyCover_) earlyCover_->leaveGrabs();
    earlyCover_ = nullptr;
    return true;
}

void X11Backend::giveBackDesktop() {
    defence_.stop();
    defence_.programEnding(engine_ && (engine_->endedByFault() || engine_->leftLock()));
    if (leftToGuard_) {
        XFlush(display_);
        return;
    }
    // Take the windows down before the desktop comes back, so no lock screen lingers.
    takeDownEarlyCover();
    for (auto& [form, window] : windows_) window->unrealize();
    retired_.clear();
    defence_.releaseLockLayers();
    defence_.grabs().releasePointer();
    desktop_.giveBack();
}

void X11Backend::sync() {
    if (beforeSync) beforeSync();
    // A lock screen that came up is told to the guard the moment its windows are made (the
    // guard's cover goes below them), not after the rest of the settling: a program killed in
    // between is then brought back like any other.
    if (showAndHide()) defence_.tellGuard();
    if (defence_.defend()) focusDirty_ = true;
    bringForward();
    const bool lockUp = shownLockScreen() != nullptr;
    defence_.holdInput(lockUp, earlyCover_ != nullptr);
    if (showKeyboardAway(defence_.keyboardAway(lockUp))) bringForward();
    defence_.restackIfDue();
    takeDownEarlyCover();
    XFlush(display_);
    if (!ended_) defence_.scheduleRetry(lockUp);
    defence_.tellGuard();
    if (lockHeld && lockUp && !ended_ && defence_.grabs().keyboard().held() && defence_.grabs().pointer().held() &&
        (defence_.guardKnowsLock() || !defence_.guardRunning())) {
        // Whoever is told may let the machine sleep or show the screen: the server has done
        // all of it first.
        XSync(display_, False);
        const auto tell = std::move(lockHeld);
        lockHeld = nullptr;
        tell();
    }
}

void X11Backend::takeDownEarlyCover() {
    if (!earlyCover_) return;
    // The handlers' windows are up by now, a lock screen of theirs above this cover.
    earlyCover_->takeDown(defence_.grabs());
    earlyCover_ = nullptr;
}

bool X11Backend::showAndHide() {
    bool changed = false;
    // Shown first, hidden after: a lock screen replaced by another never uncovers the desktop.
    for (auto& [form, window] : windows_) {
        if (!form->visible()) continue;
        if (!window->shown() || window->wantsLockScreen() != window->isLockScreen()) {
            window->realize();
            changed = true;
        }
    }
    for (auto& [form, window] : windows_) {
        if (form->visible() || !window->shown()) continue;
        window->unrealize();
        changed = true;
    }
    for (auto& window : retired_) {
        if (!window->shown()) continue;
        window->unrealize();
        changed = true;
    }
    if (changed) {
        defence_.windowsChanged();
        focusDirty_ = true;
    }
    return changed;
}

void X11Backend::bringForward() {
    if (toActivate_) {
        FormWindow* w = windowOf(*toActivate_);
        if (w && w->shown() && toActivate_->visible()) {
            if (w->isLockScreen()) XRaiseWindow(display_, w->xid());
            else w->show();  // maps raised
            XSetInputFocus(display_, w->xid(), RevertToParent, CurrentTime);
            ownFocusRequest_ = w->xid();
            ownFocusAt_ = std::chrono::steady_clock::now();
        }
        toActivate_ = nullptr;
        focusDirty_ = true;
    }
    if (focusDirty_ && engine_) {
        if (Form* active = engine_->active())
            if (FormWindow* w = windowOf(*active)) w->applyFocus();
        focusDirty_ = false;
    }
}


// While another program has the keyboard the lock screens ask for no password; the moment
// the lock has it, the password box is ready, with the focus.
bool X11Backend::showKeyboardAway(bool away) {
    // Every lock screen, a new one (the restore relay's) included.
    for (auto& [form, window] : windows_)
        if (window->isLockScreen()) window->keyboardAway(away);
    if (away == keyboardAway_) return false;
    keyboardAway_ = away;
    if (away || !engine_) return false;
    if (FormWindow* w = lockFocusWindow(); w && w->isLockScreen())
        if (Control* box = w->passwordBox()) engine_->userFocus(*box);
    focusDirty_ = true;
    defence_.checkFocusSoon();
    return true;
}

FormWindow* X11Backend::shownLockScreen() const {
    for (const auto& [form, window] : windows_)
        if (form->visible() && window->isLockScreen()) return window.get();
    return nullptr;
}

FormWindow* X11Backend::lockFocusWindow() const {
    FormWindow* lockScreen = shownLockScreen();
    if (!lockScreen) return nullptr;
    if (engine_ && engine_->active())
        if (FormWindow* w = windowOf(*engine_->active()); w && w->shown() && w->form().visible()) return w;
    return lockScreen;
}

bool X11Backend::ourWindowsInFront() {
    if (shownLockScreen()) return true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return ownsXid(focus);
}

void X11Backend::retakeInput() {
    if (ended_) return;
    if (engine_ && engine_->active()) activated(*engine_->active());
    defence_.checkFocusSoon();
    // The grabs the guard handed over that the lock state does not want are let go here.
    sync();
    XFlush(display_);
}

// --- what the lock's defence asks

std::vector<Window> X11Backend::lockWindows() const {
    std::vector<Window> out;
    // Bottom to top as the stacking keeps them: in the order they were made.
    for (const auto& [form, window] : windows_)
        if (window->isLockScreen() && form->visible() && window->lockWindow()) out.push_back(window->lockWindow());
    return out;
}

Window X11Backend::focusTarget() const {
    FormWindow* w = lockFocusWindow();
    return w ? w->xid() : 0;
}

StackOrder X11Backend::stackOrder() const {
    StackOrder order;
    for (const auto& [form, window] : windows_)
        if (window->shown() && form->visible() && window->topmost && !window->isLockScreen())
            order.keepAbove.push_back(window->xid());
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        order.ours.push_back(fl_xid(w));
        if (!dynamic_cast<FormWindow*>(w)) order.transients.push_back(fl_xid(w));
    }
    return order;
}

bool X11Backend::isLockScreen(Window xid) const {
    FormWindow* w = windowOfXid(xid);
    return w && w->isLockScreen();
}

bool X11Backend::restoreLockScreens() {
    bool restored = false;
    for (auto& [form, window] : windows_)
        if (form->visible() && window->restoreLockScreen()) restored = true;
    return restored;
}

// --- lookups

FormWindow* X11Backend::windowOf(const Form& form) const {
    const auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.get();
}

FormWindow* X11Backend::windowOfHandle(user32::Hwnd handle) const {
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
}

FormWindow* X11Backend::windowOfXid(Window xid) const {
    FormWindow* w = FormWindow::ofXid(xid);
    return w && !w->retired() ? w : nullptr;
}

FormWindow* X11Backend::lockKeyTarget(Window xid) const { return ownsXid(xid) ? nullptr : lockFocusWindow(); }

bool X11Backend::ownsXid(Window xid) const {
    // FLTK keeps every window of ours, message boxes and menus too, with its X window.
    return xid != kXNone && xid != PointerRoot && fl_find(xid) != nullptr;
}

}  // namespace forms::x11
