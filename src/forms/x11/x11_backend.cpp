#include "forms/x11/x11_backend.h"

#include <FL/Fl.H>
#include "forms/x11/fltk_x.h"
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>

#include "forms/x11/shared/cover_window.h"
#include "forms/x11/form_window.h"
#include "forms/x11/widgets/message_box.h"
#include "forms/x11/widgets/popup_menu.h"

namespace forms::x11 {
namespace {
// A raise the rate limit held back on a topmost window is tried again after this long.
constexpr double kGuardSeconds = 0.25;
// A lock window's held-back raise is tried again this soon.
constexpr auto kLockRaiseRetry = std::chrono::milliseconds(20);
constexpr int kMaxRaisesPerSecond = 20;
constexpr int kMaxLockRaisesPerSecond = 2000;
// What the lock layers tell: a lock window (ours, the guard's or anyone's) mapped, moved,
// restacked or unmapped, and the overlay window itself unmapped.
constexpr long kLayerMask = SubstructureNotifyMask | StructureNotifyMask;
// A focus change we asked for is ours for this long; a FocusIn then is not the user's.
constexpr auto kOwnFocusGrace = std::chrono::milliseconds(300);
constexpr long kRootMask = SubstructureNotifyMask | StructureNotifyMask;
constexpr unsigned int kPointerMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
}  // namespace

X11Backend::X11Backend(Display* display)
    : display_(display),
      atoms_(display),
      desktop_(display, atoms_),
      monitors_(display),
      stacking_(display, kMaxRaisesPerSecond),
      lockStacking_(display, kMaxLockRaisesPerSecond),
      intruders_(display),
      compositorWatch_(display) {
    fl_open_display(display);
    installErrorHandler();
    FL_NORMAL_SIZE = 12;
    // Families the design-time tables name; fontconfig picks a face of the same widths where
    // one is installed (Liberation, or URW's), else its default of that kind.
    Fl::set_font(FL_HELVETICA, " Arial");
    Fl::set_font(FL_HELVETICA_BOLD, "BArial");
    Fl::set_font(FL_TIMES, " Times New Roman");
    Fl::set_font(FL_TIMES_BOLD, "BTimes New Roman");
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
        stackDirty_ = true;
    };
}

X11Backend::~X11Backend() {
    Fl::remove_system_handler(&X11Backend::systemHandler);
    Fl::remove_timeout(&X11Backend::onGuard, this);
    releaseLockLayers();
}

// --- geometry

Rect X11Backend::firstMonitor() const { return monitors_.primary(); }

Size X11Backend::screenPixels() {
    const Rect r = firstMonitor();
    return {static_cast<double>(r.w), static_cast<double>(r.h)};
}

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
    stackDirty_ = true;
}

void X11Backend::formChanged(Form& form, FormProp what) {
    FormWindow* w = windowOf(form);
    if (!w) return;
    switch (what) {
        case FormProp::Caption: w->mirrorForm(); break;
        case FormProp::Geometry: w->layout(); break;
        case FormProp::WindowState:
            w->layout();
            if (w->shown() && !w->isCover()) {
                if (form.windowState() == vbMinimized) w->iconize();
                else if (w->wantsCover() == w->isCover()) w->show();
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
    stackDirty_ = true;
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
    pointerHeld_ = false;
    stackDirty_ = true;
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
    if (pendingCheck_) return;
    const std::int64_t wait = throttle_.delayFor(nowMs());
    if (wait <= 0) {
        runLockCheck(button, byEnter);
        return;
    }
    pendingCheck_ = &button;
    pendingByEnter_ = byEnter;
    checkTimer_.armAt(epoch_ + std::chrono::milliseconds(nowMs() + wait));
}

void X11Backend::runLockCheck(Control& button, bool byEnter) {
    if (!engine_ || engine_->ended()) return;
    if (byEnter) engine_->userKey(button, Key::Enter);
    else engine_->userClick(button);
    // The right password ends the program or puts the lock screen away; anything else was wrong.
    throttle_.checked(engine_->ended() || !shownCover(), nowMs());
}

void X11Backend::onLockCheckDue() {
    Control* button = pendingCheck_;
    pendingCheck_ = nullptr;
    if (button) runLockCheck(*button, pendingByEnter_);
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

void X11Backend::endingByFault() {
    // The guard brings this lock back when the process is gone: until then the lock stands as
    // it is (windows, keyboard, pointer, panels). The server lets go of it all with the
    // connection, and the guard, woken by the same end, takes keyboard and pointer at once.
    if (!guardKnowsLock || !guardKnowsLock()) return;
    leftToGuard_ = true;
    desktop_.leaveToGuard();
    // The first frame's cover, still up, goes without letting go of the grabs it holds.
    if (earlyCover_) earlyCover_->takeDown(true, true);
    earlyCover_ = nullptr;
}

void X11Backend::giveBackDesktop() {
    if (beforeGiveBack) beforeGiveBack();
    if (leftToGuard_) {
        XFlush(display_);
        return;
    }
    // Take the windows down before the desktop comes back, so no lock screen lingers.
    takeDownEarlyCover();
    for (auto& [form, window] : windows_) window->unrealize();
    retired_.clear();
    releaseLockLayers();
    if (pointerHeld_) XUngrabPointer(display_, CurrentTime);
    pointerHeld_ = false;
    desktop_.giveBack();
}

void X11Backend::sync() {
    if (beforeSync) beforeSync();
    // A lock screen that came up is told to the guard the moment its windows are made (the
    // guard's cover goes below them), not after the rest of the settling: a program killed in
    // between is then brought back like any other.
    if (showAndHide() && afterSync) afterSync();
    defend();
    bringForward();
    holdLock();
    if (stackDirty_) restack();
    takeDownEarlyCover();
    XFlush(display_);
    scheduleGuard();
    if (afterSync) afterSync();
}

void X11Backend::takeDownEarlyCover() {
    if (!earlyCover_) return;
    // The handlers' windows are up by now, a lock screen of theirs above this cover.
    earlyCover_->takeDown(desktop_.keyboardHeld(), pointerHeld_);
    earlyCover_ = nullptr;
}

bool X11Backend::showAndHide() {
    bool changed = false;
    // Shown first, hidden after: a lock screen replaced by another never uncovers the desktop.
    for (auto& [form, window] : windows_) {
        if (!form->visible()) continue;
        if (!window->shown() || window->wantsCover() != window->isCover()) {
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
        stackDirty_ = true;
        focusDirty_ = true;
        focusCheck_ = true;
    }
    return changed;
}

void X11Backend::bringForward() {
    if (toActivate_) {
        FormWindow* w = windowOf(*toActivate_);
        if (w && w->shown() && toActivate_->visible()) {
            if (w->isCover()) XRaiseWindow(display_, w->xid());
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

FormWindow* X11Backend::shownCover() const {
    for (const auto& [form, window] : windows_)
        if (form->visible() && window->isCover()) return window.get();
    return nullptr;
}

// The grabs follow the program's state: while a lock screen is up they are held, on the root
// window (which never goes away, so no lock window replaced or unmapped ends them), whatever
// the focus or the window manager does; when none is, the pointer is let go and the keyboard
// is held only as the desktop layer's rule for our windows in front says.
void X11Backend::holdLock() {
    FormWindow* cover = shownCover();
    if (!cover) {
        if (pointerHeld_) XUngrabPointer(display_, CurrentTime);
        pointerHeld_ = false;
        pointerRefused_ = false;
        if (!earlyCover_) releaseLockLayers();
    } else {
        coverOtherScreens();
        // Clicks reach no other client's window while a lock screen is up.
        if (!pointerHeld_ || regrab_) grabPointer();
        // The keyboard stays with our windows: take the focus back from anyone who took it.
        // Only asked after something may have moved it; a lock left alone asks nothing.
        if (focusCheck_) {
            focusCheck_ = false;
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            focusRetryDue_ = false;
            if (!ownsXid(focus)) {
                if (focusBackoff_.attempt(std::chrono::steady_clock::now())) {
                    FormWindow* target = cover;
                    if (engine_ && engine_->active())
                        if (FormWindow* w = windowOf(*engine_->active()); w && w->shown()) target = w;
                    XSetInputFocus(display_, target->xid(), RevertToParent, CurrentTime);
                } else {
                    focusRetryDue_ = true;
                }
            }
        }
    }
    desktop_.holdKeyboard(regrab_ && cover);
    regrab_ = false;
    reportGrabs(cover != nullptr);
}

void X11Backend::grabPointer() {
    const Window root = DefaultRootWindow(display_);
    // Owner events: our windows get their clicks and moves as usual, everything else comes to
    // the root, where nothing answers it. Confined to the default screen's root: the pointer
    // does not wander to another screen, whose cover takes no input.
    const int status = XGrabPointer(display_, root, True, kPointerMask, GrabModeAsync, GrabModeAsync, root, kXNone,
                                    CurrentTime);
    pointerHeld_ = status == GrabSuccess;
    pointerRefused_ = !pointerHeld_;
}

// Said once when another program keeps a grab from the lock, and once when the lock has it.
void X11Backend::reportGrabs(bool lockUp) {
    auto report = [](bool refused, bool held, bool& reported, const char* what) {
        if (refused && !reported) {
            std::fprintf(stderr,
                         "karvelo98: another program holds the %s; the screen stays covered and the lock keeps "
                         "trying to take it\n",
                         what);
            reported = true;
        } else if (reported && held) {
            std::fprintf(stderr, "karvelo98: the lock holds the %s now\n", what);
            reported = false;
        }
    };
    if (!lockUp) {
        // The lock went away while the grab was refused: nothing is left to take.
        keyboardReported_ = pointerReported_ = false;
        return;
    }
    report(desktop_.keyboardRefused(), desktop_.keyboardHeld(), keyboardReported_, "keyboard");
    report(pointerRefused_, pointerHeld_, pointerReported_, "pointer");
}

// --- the lock layers

Window X11Backend::lockLayerParent() {
    if (screenLocks_.empty()) {
        for (int s = 0; s < ScreenCount(display_); ++s) {
            ScreenLock lock;
            lock.layer = acquireLockLayer(display_, s);
            lock.root = rootExtent(display_, s);
            // The root already tells us about its children and itself.
            if (lock.layer.overlay) {
                XSelectInput(display_, lock.layer.parent, kLayerMask);
                compositorWatch_.watch(s, lock.layer.parent);
            }
            // Every other screen's root tells when it grows, so that its covers follow.
            if (s != DefaultScreen(display_)) XSelectInput(display_, RootWindow(display_, s), StructureNotifyMask);
            screenLocks_.push_back(lock);
        }
    }
    return screenLocks_[static_cast<std::size_t>(DefaultScreen(display_))].layer.parent;
}

Window X11Backend::lockLayerNow() const {
    const auto s = static_cast<std::size_t>(DefaultScreen(display_));
    return s < screenLocks_.size() ? screenLocks_[s].layer.parent : 0;
}

std::vector<Window> X11Backend::lockWindows() const {
    std::vector<Window> out;
    // Bottom to top as restack keeps them: in the order they were made.
    for (const auto& [form, window] : windows_)
        if (window->isCover() && form->visible() && window->lockWindow()) out.push_back(window->lockWindow());
    return out;
}

// Every screen but the default one gets a plain cover while a lock is up, and with the
// overlay every screen a backstop below it.
void X11Backend::coverOtherScreens() {
    lockLayerParent();
    for (std::size_t s = 0; s < screenLocks_.size(); ++s) {
        ScreenLock& lock = screenLocks_[s];
        if (lock.layer.overlay && !lock.backstop) {
            const int screen = static_cast<int>(s);
            lock.backstop = makeCoverWindow(display_, screen, RootWindow(display_, screen),
                                            BlackPixel(display_, screen), 0);
            // Named, so that anyone looking at the screen's windows can tell it from a leftover.
            char name[] = "Backstop";
            char program[] = "Karvelo98";
            XClassHint hint{name, program};
            XSetClassHint(display_, lock.backstop, &hint);
            XMapRaised(display_, lock.backstop);
            stackDirty_ = true;
        }
        if (lock.cover || static_cast<int>(s) == DefaultScreen(display_)) continue;
        const int screen = static_cast<int>(s);
        // What happens to it comes as events of its parent, the layer.
        lock.cover = makeCoverWindow(display_, screen, lock.layer.parent, BlackPixel(display_, screen),
                                     SubstructureNotifyMask);
        XMapRaised(display_, lock.cover);
        stackDirty_ = true;
    }
}

void X11Backend::releaseLockLayers() {
    for (std::size_t s = 0; s < screenLocks_.size(); ++s) {
        ScreenLock& lock = screenLocks_[s];
        if (lock.cover) XDestroyWindow(display_, lock.cover);
        if (lock.backstop) XDestroyWindow(display_, lock.backstop);
        if (lock.layer.overlay) {
            XSelectInput(display_, lock.layer.parent, 0);
            compositorWatch_.unwatch(static_cast<int>(s), lock.layer.parent);
        }
        if (static_cast<int>(s) != DefaultScreen(display_)) XSelectInput(display_, RootWindow(display_, static_cast<int>(s)), 0);
        releaseLockLayer(display_, static_cast<int>(s), lock.layer);
    }
    screenLocks_.clear();
}

Extent X11Backend::rootExtentOf(int screen) const {
    const auto s = static_cast<std::size_t>(screen);
    return s < screenLocks_.size() ? screenLocks_[s].root : rootExtent(display_, screen);
}

void X11Backend::rootResized(int screen, Extent extent) {
    const auto s = static_cast<std::size_t>(screen);
    if (s >= screenLocks_.size()) return;
    ScreenLock& lock = screenLocks_[s];
    if (lock.root.width == extent.width && lock.root.height == extent.height) return;
    lock.root = extent;
    fitCoverWindow(display_, lock.cover, extent);
    fitCoverWindow(display_, lock.backstop, extent);
    if (screen == DefaultScreen(display_))
        for (auto& [form, window] : windows_)
            if (window->lockWindow()) fitCoverWindow(display_, window->lockWindow(), extent);
    XFlush(display_);
}

void X11Backend::leaveOverlay(int screen) {
    const auto s = static_cast<std::size_t>(screen);
    if (s >= screenLocks_.size() || !screenLocks_[s].layer.overlay) return;
    ScreenLock& lock = screenLocks_[s];
    const Window root = RootWindow(display_, screen);
    // Moved while mapped, each stays mapped; the backstop below them is no longer needed, as
    // the lock windows themselves are now the root's topmost.
    if (screen == DefaultScreen(display_))
        for (auto& [form, window] : windows_)
            if (window->lockWindow()) {
                XReparentWindow(display_, window->lockWindow(), root, 0, 0);
                XRaiseWindow(display_, window->lockWindow());
            }
    if (lock.cover) {
        XReparentWindow(display_, lock.cover, root, 0, 0);
        XRaiseWindow(display_, lock.cover);
    }
    if (lock.backstop) XDestroyWindow(display_, lock.backstop);
    lock.backstop = 0;
    XSelectInput(display_, lock.layer.parent, 0);
    compositorWatch_.unwatch(screen, lock.layer.parent);
    releaseLockLayer(display_, screen, lock.layer);
    lock.layer = {root, false};
    if (screen != DefaultScreen(display_)) XSelectInput(display_, root, kRootMask);
    stackDirty_ = true;
    XFlush(display_);
}

bool X11Backend::isLayerParent(Window xid) const {
    for (const ScreenLock& lock : screenLocks_)
        if (lock.layer.overlay && lock.layer.parent == xid) return true;
    return false;
}

bool X11Backend::isScreenCover(Window xid) const {
    for (const ScreenLock& lock : screenLocks_)
        if ((lock.cover && lock.cover == xid) || (lock.backstop && lock.backstop == xid)) return true;
    return false;
}

// Another client unmapped, moved or resized a lock window, or unmapped a lock layer: each is
// put back as it was made, and the grabs are taken anew (an unmap may have cost the focus).
// Asked only after such an event; a lock left alone asks nothing.
void X11Backend::defend() {
    if (!defendCheck_) return;
    defendCheck_ = false;
    bool restored = false;
    for (ScreenLock& lock : screenLocks_) {
        XWindowAttributes attrs{};
        if (lock.layer.overlay && XGetWindowAttributes(display_, lock.layer.parent, &attrs) &&
            attrs.map_state == IsUnmapped) {
            XMapWindow(display_, lock.layer.parent);
            restored = true;
        }
        for (Window plain : {lock.cover, lock.backstop})
            if (restoreCoverWindow(display_, plain)) restored = true;
    }
    for (auto& [form, window] : windows_)
        if (form->visible() && window->restoreCover()) restored = true;
    if (restored) {
        regrab_ = true;
        focusCheck_ = true;
        focusDirty_ = true;
        stackDirty_ = true;
    }
}

bool X11Backend::ourWindowsInFront() {
    if (shownCover()) return true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return ownsXid(focus);
}

void X11Backend::restack(bool lockOnly) {
    if (!lockOnly) stackDirty_ = false;
    std::vector<Window> keepAbove, ours, transients;
    for (const auto& [form, window] : windows_)
        if (window->shown() && form->visible() && window->topmost && !window->isCover())
            keepAbove.push_back(window->xid());
    const std::vector<Window> lock = lockWindows();
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        ours.push_back(fl_xid(w));
        if (!dynamic_cast<FormWindow*>(w)) transients.push_back(fl_xid(w));
    }
    std::vector<Window> lockOurs = lock;
    std::vector<Window> backstops;
    for (const ScreenLock& s : screenLocks_) {
        if (s.cover) lockOurs.push_back(s.cover);
        if (s.backstop) backstops.push_back(s.backstop);
    }
    lockOurs.insert(lockOurs.end(), backstops.begin(), backstops.end());
    ours.insert(ours.end(), lockOurs.begin(), lockOurs.end());
    const Window root = DefaultRootWindow(display_);
    if (!lock.empty() && lockLayerParent() == root) {
        // No overlay: the lock windows are the root's children, kept above every other.
        keepAbove.insert(keepAbove.end(), lock.begin(), lock.end());
        keepAbove.insert(keepAbove.end(), transients.begin(), transients.end());
        lockStacking_.restack(root, keepAbove, ours);
    } else {
        if (!keepAbove.empty()) keepAbove.insert(keepAbove.end(), transients.begin(), transients.end());
        if (!lockOnly) stacking_.restack(root, keepAbove, ours);
        if (!lock.empty() && !backstops.empty()) lockStacking_.restack(root, backstops, ours);
        // Only lock windows (ours and the guard's) belong in the layer; ours are its children.
        if (!lock.empty()) {
            lockStacking_.restack(lockLayerParent(), lock, lockOurs);
            for (Window w : lockStacking_.covering()) intruders_.foundAbove(w);
        }
    }
    if (lock.empty()) {
        intruders_.forget();
        return;
    }
    for (const ScreenLock& s : screenLocks_) {
        if (!s.cover) continue;
        lockStacking_.restack(s.layer.parent, {s.cover}, lockOurs);
        for (Window w : lockStacking_.covering()) intruders_.foundAbove(w);
    }
}

// A grab refused because another client holds the pointer or the keyboard.
bool X11Backend::grabPending() const { return (shownCover() && !pointerHeld_) || desktop_.keyboardRefused(); }

// What no event tells wakes the loop: a refused grab (tried 20 ms on, then less and less
// often, up to twice a second; the other client letting go usually comes as an event first), a
// raise the rate limit held back, the focus held back from a client that keeps taking it.
// Everything else arrives as an event (a window mapped or restacked over ours, the focus
// leaving ours), so a lock that holds what it needs sleeps until something happens.
void X11Backend::scheduleGuard() {
    using Clock = std::chrono::steady_clock;
    if (ended_) return;
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> due;
    auto soonest = [&due](Clock::time_point at) {
        if (!due || at < *due) due = at;
    };
    // Every sync tries a refused grab again; this wakes the loop for the next try.
    if (grabPending()) {
        grabBackoff_.attempt(now);
        soonest(grabBackoff_.nextAt());
    } else {
        grabBackoff_.reset();
    }
    if (lockStacking_.deferred()) soonest(now + kLockRaiseRetry);
    if (focusRetryDue_ && shownCover()) soonest(focusBackoff_.nextAt());
    if (!due && stacking_.deferred()) soonest(now + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(kGuardSeconds)));
    if (!due || (guardScheduled_ && guardDueAt_ <= *due)) return;
    Fl::remove_timeout(&X11Backend::onGuard, this);
    const std::chrono::duration<double> wait = *due - now;
    Fl::add_timeout(std::max(wait.count(), 0.0), &X11Backend::onGuard, this);
    guardScheduled_ = true;
    guardDueAt_ = *due;
}

void X11Backend::onGuard(void* data) {
    auto* self = static_cast<X11Backend*>(data);
    self->guardScheduled_ = false;
    if (self->stacking_.deferred() || self->lockStacking_.deferred()) self->stackDirty_ = true;
    self->focusCheck_ = true;
    self->sync();
}

void X11Backend::retakeInput() {
    if (ended_) return;
    // The focus given while another client held the keyboard is given again, so the toolkit
    // sees it arrive with the keyboard now ours.
    if (engine_ && engine_->active()) activated(*engine_->active());
    focusCheck_ = true;
    sync();
    // The grabs taken for the hand-over that the lock state does not want are let go.
    if (!pointerHeld_) XUngrabPointer(display_, CurrentTime);
    if (!desktop_.keyboardHeld()) XUngrabKeyboard(display_, CurrentTime);
    XFlush(display_);
}

// --- the lock layers' events

namespace {
// The window an event of a parent's SubstructureNotify (or a window's StructureNotify) is about.
Window subjectOf(const XEvent& e) {
    switch (e.type) {
        case MapNotify: return e.xmap.window;
        case UnmapNotify: return e.xunmap.window;
        case ConfigureNotify: return e.xconfigure.window;
        case CirculateNotify: return e.xcirculate.window;
        case ReparentNotify: return e.xreparent.window;
        case DestroyNotify: return e.xdestroywindow.window;
        case GravityNotify: return e.xgravity.window;
        default: return e.xany.window;
    }
}

bool isSyntheticInput(const XEvent& e) {
    if (!e.xany.send_event) return false;
    switch (e.type) {
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case EnterNotify:
        case LeaveNotify:
        case FocusIn:
        case FocusOut:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool X11Backend::isOurLockWindow(Window xid) const {
    if (isScreenCover(xid)) return true;
    for (const auto& [form, window] : windows_)
        if (window->lockWindow() && window->lockWindow() == xid) return true;
    return false;
}

// Another client's window made, mapped or moved into a lock window or a lock screen's own
// window (each listens to its children): there is no reason for one there but to show
// through the lock, and its client is cut off at once.
bool X11Backend::cutOffIntruderInside(const XEvent& e) {
    Window parent = 0, subject = 0;
    switch (e.type) {
        case CreateNotify:
            parent = e.xcreatewindow.parent;
            subject = e.xcreatewindow.window;
            break;
        case MapNotify:
            parent = e.xmap.event;
            subject = e.xmap.window;
            break;
        case ReparentNotify:
            parent = e.xreparent.parent;
            subject = e.xreparent.window;
            if (e.xreparent.event != parent) return false;  // it left one of ours
            break;
        default:
            return false;
    }
    if (parent == subject || !intruders_.foreign(subject)) return false;
    FormWindow* form = windowOfXid(parent);
    if (!isOurLockWindow(parent) && !(form && form->isCover())) return false;
    return intruders_.appearedInside(subject);
}

// Answered at once, in the event handler: each moment another client's window spends above a
// lock window, or the layer spends unmapped, the desktop may show.
void X11Backend::onLayerEvent(const XEvent& e) {
    const Window subject = subjectOf(e);
    if (isLayerParent(subject)) {
        // The overlay itself, unmapped by another client: every lock window went with it.
        if (e.type == UnmapNotify) {
            XMapWindow(display_, subject);
            XFlush(display_);
            defendCheck_ = true;
        }
        return;
    }
    if (isOurLockWindow(subject)) {
        if (e.type == UnmapNotify ||
            (e.type == ConfigureNotify &&
             !coverInPlace(e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height,
                           rootExtentOf(DefaultScreen(display_)))))
            defendCheck_ = true;
        // Lowered? (Our own raises come here too, and find nothing to do.)
        if (e.type == ConfigureNotify || e.type == CirculateNotify) restack(true);
        return;
    }
    // Another client's window mapped or restacked in the layer: ours go back on top of it.
    if (e.type == MapNotify || e.type == ConfigureNotify || e.type == CirculateNotify) restack(true);
}

// --- X events FLTK does not look at

int X11Backend::systemHandler(void* event, void* data) {
    auto* self = static_cast<X11Backend*>(data);
    // While a lock is in force only input the server itself made counts: any client may send
    // a key, a click or a focus change to any window (XSendEvent), and the toolkit would take
    // it as the user's.
    if (isSyntheticInput(*static_cast<const XEvent*>(event)) && (self->shownCover() || self->earlyCover_)) return 1;
    if (const int screen = self->compositorWatch_.cameTo(*static_cast<const XEvent*>(event)); screen >= 0) {
        self->leaveOverlay(screen);
        return 1;
    }
    // Not the toolkit's: it would take the event for one about its own window.
    if (self->cutOffIntruderInside(*static_cast<const XEvent*>(event))) return 1;
    self->onXEvent(*static_cast<const XEvent*>(event));
    auto& e = *static_cast<XEvent*>(event);
    if (e.type == KeyPress || e.type == KeyRelease) {
        // While a lock screen is up every key is the lock's, whoever took the focus: the grab
        // reports keys to the root when the focus is on another client's window (one that
        // keeps taking it, say), and they go to the lock screen as if it had the focus.
        if (FormWindow* target = self->lockKeyTarget(e.xkey.window)) {
            e.xkey.window = target->xid();
            target->applyFocus();
            self->focusCheck_ = true;
            return 0;
        }
    }
    // Events about other clients' windows (and keys and clicks the grabs sent to the root), the
    // lock layers and the plain covers are ours alone.
    const Window w = e.xany.window;
    return w == DefaultRootWindow(self->display_) || self->isLayerParent(w) ? 1 : 0;
}

void X11Backend::onXEvent(const XEvent& e) {
    const Window root = DefaultRootWindow(display_);
    // A root grew or shrank: the covers on its screen follow before anything else is read.
    if (e.type == ConfigureNotify)
        for (int s = 0; s < ScreenCount(display_); ++s)
            if (e.xconfigure.window == RootWindow(display_, s))
                rootResized(s, {static_cast<unsigned>(e.xconfigure.width), static_cast<unsigned>(e.xconfigure.height)});
    if (monitors_.changedBy(e)) {
        // Monitors came, went or moved: the lock screens go to the primary one again.
        XRRUpdateConfiguration(const_cast<XEvent*>(&e));
        if (monitors_.refresh())
            for (auto& [form, window] : windows_)
                if (window->wantsCover()) window->layout();
        defendCheck_ = true;
        return;
    }
    if (isLayerParent(e.xany.window)) {
        onLayerEvent(e);
        return;
    }
    if (e.xany.window == root) {
        // Without Composite the lock windows are the root's children.
        if (!screenLocks_.empty() && !screenLocks_.front().layer.overlay) onLayerEvent(e);
        switch (e.type) {
            case ConfigureNotify:
                if (e.xconfigure.window == root && monitors_.refresh()) {
                    // The root changed size: the lock screens go to the primary monitor again.
                    for (auto& [form, window] : windows_)
                        if (window->wantsCover()) window->layout();
                }
                stackDirty_ = true;
                break;
            case MapNotify:
                desktop_.windowMapped();
                stackDirty_ = true;
                break;
            case CirculateNotify:
            case ReparentNotify:
                stackDirty_ = true;
                break;
            default:
                break;
        }
        return;
    }
    switch (e.type) {
        case MotionNotify:
            if (FormWindow* w = windowOfXid(e.xmotion.window)) w->pointerMoved(e.xmotion.x, e.xmotion.y);
            break;
        case MapNotify:
            if (FormWindow* w = windowOfXid(e.xmap.window)) {
                // A window manager maps later than we asked: the focus can be given only now.
                if (engine_ && engine_->active() == &w->form()) {
                    XSetInputFocus(display_, w->xid(), RevertToParent, CurrentTime);
                    focusDirty_ = true;
                }
                stackDirty_ = true;
            }
            break;
        case UnmapNotify:
        case ConfigureNotify:
            // A lock screen's own window unmapped, moved or resized by another client?
            if (FormWindow* w = windowOfXid(e.xany.window); w && w->isCover()) defendCheck_ = true;
            break;
        case FocusOut:
            // Only our windows ask for focus events, those going away included.
            stackDirty_ = true;
            focusCheck_ = true;
            break;
        case FocusIn: {
            FormWindow* w = windowOfXid(e.xfocus.window);
            if (!w || !engine_ || e.xfocus.mode != NotifyNormal) break;
            const bool ours = e.xfocus.window == ownFocusRequest_ ||
                              std::chrono::steady_clock::now() - ownFocusAt_ < kOwnFocusGrace;
            // The window manager gave one of our windows the focus: the user chose it.
            if (!ours && w->form().visible() && engine_->active() != &w->form()) engine_->userActivate(w->form());
            break;
        }
        default:
            break;
    }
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

FormWindow* X11Backend::lockKeyTarget(Window xid) const {
    FormWindow* cover = shownCover();
    if (!cover || ownsXid(xid)) return nullptr;
    if (engine_ && engine_->active())
        if (FormWindow* w = windowOf(*engine_->active()); w && w->shown() && w->form().visible()) return w;
    return cover;
}

bool X11Backend::ownsXid(Window xid) const {
    // FLTK keeps every window of ours, message boxes and menus too, with its X window.
    return xid != kXNone && xid != PointerRoot && fl_find(xid) != nullptr;
}

}  // namespace forms::x11
