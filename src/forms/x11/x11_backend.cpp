#include "forms/x11/x11_backend.h"

#include <FL/Fl.H>
#include "forms/x11/fltk_x.h"

#include <algorithm>

#include "forms/x11/form_window.h"
#include "forms/x11/message_box.h"
#include "forms/x11/popup_menu.h"

namespace forms::x11 {
namespace {
constexpr double kGuardSeconds = 0.25;
// A focus change we asked for is ours for this long; a FocusIn then is not the user's.
constexpr auto kOwnFocusGrace = std::chrono::milliseconds(300);
constexpr long kRootMask = SubstructureNotifyMask | StructureNotifyMask;
constexpr unsigned int kPointerMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
}  // namespace

X11Backend::X11Backend(Display* display)
    : display_(display), atoms_(display), desktop_(display, atoms_), stacking_(display) {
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
}

// --- geometry

Rect X11Backend::desktopRect() const {
    XWindowAttributes attrs{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &attrs);
    return {0, 0, attrs.width, attrs.height};
}

Rect X11Backend::firstMonitor() const {
    Rect r;
    Fl::screen_xywh(r.x, r.y, r.w, r.h, 0);
    return r;
}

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

void X11Backend::whileMirroring(const std::function<void()>& fn) {
    ++mirroring_;
    try {
        fn();
    } catch (...) {
        --mirroring_;
        throw;
    }
    --mirroring_;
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

void X11Backend::giveBackDesktop() {
    if (beforeGiveBack) beforeGiveBack();
    // Take the windows down before the desktop comes back, so no lock screen lingers.
    takeDownEarlyCover();
    for (auto& [form, window] : windows_) window->unrealize();
    retired_.clear();
    if (pointerHeld_) XUngrabPointer(display_, CurrentTime);
    pointerHeld_ = false;
    desktop_.giveBack();
}

void X11Backend::sync() {
    showAndHide();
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
    earlyCover_->takeDown(desktop_.keyboardHeld());
    earlyCover_ = nullptr;
}

void X11Backend::showAndHide() {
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

void X11Backend::holdLock() {
    FormWindow* cover = shownCover();
    if (!cover) {
        if (pointerHeld_) XUngrabPointer(display_, CurrentTime);
        pointerHeld_ = false;
    } else {
        // Clicks reach no other client's window while a lock screen is up.
        if (!pointerHeld_) {
            pointerHeld_ = XGrabPointer(display_, cover->xid(), True, kPointerMask, GrabModeAsync, GrabModeAsync,
                                        kXNone, kXNone, CurrentTime) == GrabSuccess;
        }
        // The keyboard stays with our windows: take the focus back from anyone who took it.
        // Only asked after something may have moved it; a lock left alone asks nothing.
        if (focusCheck_) {
            focusCheck_ = false;
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            if (!ownsXid(focus)) {
                FormWindow* target = cover;
                if (engine_ && engine_->active())
                    if (FormWindow* w = windowOf(*engine_->active()); w && w->shown()) target = w;
                XSetInputFocus(display_, target->xid(), RevertToParent, CurrentTime);
            }
        }
    }
    desktop_.holdKeyboard();
}

bool X11Backend::ourWindowsInFront() {
    if (shownCover()) return true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return ownsXid(focus);
}

void X11Backend::restack() {
    stackDirty_ = false;
    std::vector<Window> keepAbove, ours, transients;
    for (const auto& [form, window] : windows_)
        if (window->shown() && form->visible() && window->topmost && !window->isCover())
            keepAbove.push_back(window->xid());
    for (const auto& [form, window] : windows_)
        if (window->shown() && form->visible() && window->isCover()) keepAbove.push_back(window->xid());
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        ours.push_back(fl_xid(w));
        if (!dynamic_cast<FormWindow*>(w)) transients.push_back(fl_xid(w));
    }
    if (!keepAbove.empty()) keepAbove.insert(keepAbove.end(), transients.begin(), transients.end());
    stacking_.restack(keepAbove, ours);
}

// What no event tells: a grab refused because another client holds the pointer or the
// keyboard (the lock takes it the moment it can), and a raise the rate limit held back.
// Everything else arrives as an event (a window mapped or restacked over ours, the focus
// leaving ours), so a lock that holds what it needs sleeps until something happens.
bool X11Backend::grabPending() const {
    return (shownCover() && !pointerHeld_) || desktop_.keyboardRefused() || stacking_.deferred();
}

void X11Backend::scheduleGuard() {
    if (!ended_ && !guardScheduled_ && grabPending()) {
        Fl::add_timeout(kGuardSeconds, &X11Backend::onGuard, this);
        guardScheduled_ = true;
    }
}

void X11Backend::onGuard(void* data) {
    auto* self = static_cast<X11Backend*>(data);
    self->guardScheduled_ = false;
    if (self->stacking_.deferred()) self->stackDirty_ = true;
    self->focusCheck_ = true;
    self->sync();
}

std::vector<Window> X11Backend::lockWindows() const {
    std::vector<Window> ids;
    for (const auto& [form, window] : windows_)
        if (form->visible() && window->shown() && window->isCover()) ids.push_back(window->xid());
    return ids;
}

void X11Backend::retakeInput() {
    if (ended_) return;
    // The focus given while another client held the keyboard is given again, so the toolkit
    // sees it arrive with the keyboard now ours.
    if (engine_ && engine_->active()) activated(*engine_->active());
    focusCheck_ = true;
    sync();
}

// --- X events FLTK does not look at

int X11Backend::systemHandler(void* event, void* data) {
    auto* self = static_cast<X11Backend*>(data);
    self->onXEvent(*static_cast<const XEvent*>(event));
    const auto& e = *static_cast<const XEvent*>(event);
    // Events about other clients' windows (and keys the grab sent to the root) are ours alone.
    return e.xany.window == DefaultRootWindow(self->display_) ? 1 : 0;
}

void X11Backend::onXEvent(const XEvent& e) {
    const Window root = DefaultRootWindow(display_);
    if (e.xany.window == root) {
        switch (e.type) {
            case ConfigureNotify:
                if (e.xconfigure.window == root) {
                    // Monitors changed: every lock screen follows the new desktop.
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
                pointerHeld_ = pointerHeld_ && !w->isCover();
                stackDirty_ = true;
            }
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

bool X11Backend::ownsXid(Window xid) const {
    // FLTK keeps every window of ours, message boxes and menus too, with its X window.
    return xid != kXNone && xid != PointerRoot && fl_find(xid) != nullptr;
}

}  // namespace forms::x11
