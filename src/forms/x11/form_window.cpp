#include "forms/x11/form_window.h"

#include "lock/lock_screen.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include "forms/x11/fltk_x.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "forms/x11/widgets/app_icon.h"
#include "forms/x11/atoms.h"
#include "forms/x11/widgets/control_widgets.h"
#include "forms/x11/widgets/keyboard_warning.h"
#include "forms/x11/shared/cover_window.h"
#include "forms/x11/widgets/look.h"
#include "forms/x11/x11_backend.h"

namespace forms::x11 {

FormWindow::FormWindow(X11Backend& backend, Form& form)
    : Fl_Double_Window(0, 0, 1, 1), backend_(backend), form_(form) {
    box(FL_FLAT_BOX);
    callback(&FormWindow::onWindowCallback);
    for (Control* c : form.controls()) {
        if (Fl_Widget* w = makeWidget(*c, *this)) widgets_.emplace_back(c, w);
    }
    end();
    // Only a form whose design carries the icon shows one (as on Windows).
    if (Fl_RGB_Image* big = form.icon() == Picture::AppIcon ? appIcon32() : nullptr) {
        const Fl_RGB_Image* icons[2] = {big, appIcon16()};
        this->icons(icons, icons[1] ? 2 : 1);
    }
    mirrorForm();
    layout();
}

FormWindow::~FormWindow() { unrealize(); }

namespace {
XContext formWindowContext() {
    static const XContext context = XUniqueContext();
    return context;
}
}  // namespace

FormWindow* FormWindow::ofXid(Window xid) {
    XPointer found = nullptr;
    if (!xid || !fl_display || XFindContext(fl_display, xid, formWindowContext(), &found) != 0) return nullptr;
    return reinterpret_cast<FormWindow*>(found);
}

void FormWindow::hide() {
    if (shown()) XDeleteContext(fl_display, fl_xid(this), formWindowContext());
    Fl_Double_Window::hide();
}

Engine& FormWindow::engine() const { return backend_.engine(); }

bool FormWindow::wantsLockScreen() const {
    return lock::keepsCovering(form_, lockScreen_ && Fl_X::i(this) != nullptr);
}

Window FormWindow::xid() { return shown() ? fl_xid(this) : 0; }

void FormWindow::layout() {
    int x = 0, y = 0, w = 0, h = 0;
    if (wantsLockScreen()) {
        // The lock window around it covers every other monitor.
        const Rect monitor = backend_.firstMonitor();
        x = monitor.x;
        y = monitor.y;
        w = std::max(1, monitor.w);
        h = std::max(1, monitor.h);
    } else {
        const Offset frame = backend_.clientOffset(form_.borderStyle());
        x = toPixels(form_.left()) + frame.x;
        y = toPixels(form_.top()) + frame.y;
        w = std::max(1, toPixels(form_.scaleWidth()));
        h = std::max(1, toPixels(form_.scaleHeight()));
    }
    placeX_ = x;
    placeY_ = y;
    if (x != this->x() || y != this->y() || w != this->w() || h != this->h()) {
        placing_ = true;
        resize(x, y, w, h);
        placing_ = false;
        size_range(w, h, w, h);
    }
    applyKeyboardAway();
}

void FormWindow::mirrorForm() {
    if (form_.caption() != (label() ? label() : "")) copy_label(form_.caption().c_str());
    const Fl_Color colour = toFltkColour(form_.BackColor(), FL_BACKGROUND_COLOR);
    if (lockWindow_ && colour != color()) {
        XSetWindowBackground(fl_display, lockWindow_, fl_xpixel(colour));
        XClearWindow(fl_display, lockWindow_);
        XSetWindowBackground(fl_display, fl_xid(this), fl_xpixel(colour));
    }
    color(colour);
    redraw();
}

void FormWindow::mirror(const Control& control) {
    if (Fl_Widget* w = widgetOf(control)) {
        const ScopedCount mirroring = backend_.mirroringNow();
        mirrorControl(control, *w);
        // The runtime may have moved the box (a lock screen centres its prompt): the line goes
        // with it, and what it then lies over gives way.
        if (keyboardAway_ && control.kind() == ControlKind::TextBox) applyKeyboardAway();
        else keepAwayRule(control, *w);
    }
}

// --- another program has the keyboard

void FormWindow::keyboardAway(bool away) {
    if (away == keyboardAway_) return;
    keyboardAway_ = away;
    if (away && !keyboardWarning_) {
        keyboardWarning_ = makeKeyboardWarning();
        add(keyboardWarning_);
    }
    applyKeyboardAway();
    redraw();
}

void FormWindow::applyKeyboardAway() {
    placeKeyboardWarning();
    const ScopedCount mirroring = backend_.mirroringNow();
    // Back as the runtime has it, or hidden.
    for (auto& [control, widget] : widgets_) {
        mirrorControl(*control, *widget);
        keepAwayRule(*control, *widget);
    }
}

void FormWindow::keepAwayRule(const Control& control, Fl_Widget& widget) {
    if (!keyboardAway_ || !widget.visible()) return;
    // The line's own height around it: what lies there is the prompt the line stands for (the
    // screen-saver lock's "Enter Password" and "Ok"), never read beside it or through it.
    const Fl_Widget& line = *keyboardWarning_;
    const int margin = line.h();
    const bool byLine = widget.x() < line.x() + line.w() + margin && line.x() - margin < widget.x() + widget.w() &&
                        widget.y() < line.y() + line.h() + margin && line.y() - margin < widget.y() + widget.h();
    if (control.kind() == ControlKind::TextBox || byLine) widget.hide();
}

// Where the password box is (shown or not: the screen-saver lock's prompt may come up
// meanwhile), the line takes its place; on a form without one, the middle of the window.
void FormWindow::placeKeyboardWarning() {
    if (!keyboardWarning_) return;
    if (!keyboardAway_) {
        keyboardWarning_->hide();
        return;
    }
    int cx = w() / 2, cy = h() / 2, height = 0;
    for (const auto& [control, widget] : widgets_) {
        if (control->kind() != ControlKind::TextBox) continue;
        cx = toPixels(control->left() + control->width() / 2);
        cy = toPixels(control->top() + control->height() / 2);
        height = toPixels(control->height());
        break;
    }
    const KeyboardWarningSize size = keyboardWarningSize(*keyboardWarning_, height);
    const int width = std::min(size.width, w());
    const int x = std::clamp(cx - width / 2, 0, std::max(0, w() - width));
    const int y = std::clamp(cy - size.height / 2, 0, std::max(0, h() - size.height));
    keyboardWarning_->resize(x, y, width, size.height);
    keyboardWarning_->show();
    damage(FL_DAMAGE_ALL);
}

Control* FormWindow::passwordBox() const {
    for (const auto& [control, widget] : widgets_)
        if (control->kind() == ControlKind::TextBox && engine().canReceiveInput(*control)) return control;
    return nullptr;
}

Fl_Widget* FormWindow::widgetOf(const Control& control) const {
    for (const auto& [c, w] : widgets_)
        if (c == &control) return w;
    return nullptr;
}

void FormWindow::realize() {
    const bool cover = wantsLockScreen();
    if (shown() && cover != lockScreen_) unrealize();
    layout();
    if (shown()) {
        if (form_.windowState() == vbMinimized && !lockScreen_) iconize();
        return;
    }
    lockScreen_ = cover;
    makeXWindow();
    if (form_.windowState() == vbMinimized && !cover) iconize();
}

void FormWindow::unrealize() {
    if (shown()) hide();
    // After the form's window, which is its child: destroying it first would take both.
    if (lockWindow_) XDestroyWindow(fl_display, lockWindow_);
    lockWindow_ = 0;
}

bool FormWindow::restoreLockScreen() {
    if (!isLockScreen() || !lockWindow_) return false;
    Display* d = fl_display;
    bool restored = restoreCoverWindow(d, lockWindow_);
    XWindowAttributes attrs{};
    const Rect monitor = backend_.firstMonitor();
    const Window own = fl_xid(this);
    if (XGetWindowAttributes(d, own, &attrs)) {
        if (attrs.x != monitor.x || attrs.y != monitor.y || attrs.width != std::max(1, monitor.w) ||
            attrs.height != std::max(1, monitor.h)) {
            // FLTK has taken the other client's place and size as the window's own; both go back.
            layout();
            XMoveResizeWindow(d, own, monitor.x, monitor.y, static_cast<unsigned>(std::max(1, monitor.w)),
                              static_cast<unsigned>(std::max(1, monitor.h)));
            restored = true;
        }
        if (attrs.map_state == IsUnmapped) {
            XMapWindow(d, own);
            restored = true;
        }
    }
    if (restored) redraw();
    return restored;
}

// FLTK would map the window before we could tell the window manager what it is; a window
// manager reads a window's hints when it first takes it on, so the window is made here, with
// every hint in place, and handed to FLTK.
void FormWindow::makeXWindow() {
    Display* d = fl_display;
    XSetWindowAttributes attrs{};
    unsigned long mask = CWBorderPixel | CWColormap | CWEventMask | CWBitGravity;
    attrs.border_pixel = 0;
    attrs.colormap = fl_colormap;
    attrs.bit_gravity = ForgetGravity;
    attrs.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | KeymapStateMask |
                       FocusChangeMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                       PropertyChangeMask | PointerMotionMask;
    Window parent = RootWindow(d, fl_screen);
    if (lockScreen_) {
        // The lock window, in the lock layer where no other client's window comes above it;
        // unmanaged by any window manager, as is the form's window in it.
        // (What happens to it comes to the backend as events of its parent, the layer.)
        // Both listen to their children: another client's window made in either would show
        // through the lock.
        lockWindow_ = makeCoverWindow(d, fl_screen, backend_.lockLayerParent(), fl_xpixel(color()),
                                      SubstructureNotifyMask);
        parent = lockWindow_;
        attrs.event_mask |= SubstructureNotifyMask;
        attrs.override_redirect = True;
        // Painted by the server the moment it is exposed (another client's window raised over
        // it and gone again, the overlay mapped again), not only once the toolkit redraws it:
        // until then the screen would show what was there before.
        attrs.background_pixel = fl_xpixel(color());
        mask |= CWOverrideRedirect | CWBackPixel;
    }
    const Window xid = XCreateWindow(d, parent, x(), y(), static_cast<unsigned>(w()),
                                     static_cast<unsigned>(h()), 0, fl_visual->depth, InputOutput, fl_visual->visual,
                                     mask, &attrs);
    Fl_X* xp = Fl_X::set_xid(this, xid);
    XSaveContext(d, xid, formWindowContext(), reinterpret_cast<XPointer>(this));
    setWindowHints(xid);
    if (form_.icon() == Picture::AppIcon) xp->set_icons();
    XMapWindow(d, xid);
    // Mapped with its content already in it: the lock layer shows both at once, on top.
    if (lockWindow_) XMapRaised(d, lockWindow_);
    set_visible();
    const int previous = Fl::e_number;
    handle(Fl::e_number = FL_SHOW);
    Fl::e_number = previous;
    redraw();
}

void FormWindow::setWindowHints(Window xid) {
    Display* d = fl_display;
    const Atoms& atoms = backend_.atoms();
    std::string name = form_.name();
    std::string cls = "Karvelo98";
    XClassHint classHint;
    classHint.res_name = name.data();
    classHint.res_class = cls.data();
    XSetClassHint(d, xid, &classHint);
    label(label(), iconlabel());  // the title, now that the window exists
    if (lockScreen_) return;

    Atom deleteWindow = atoms.wmDeleteWindow;
    XSetWMProtocols(d, xid, &deleteWindow, 1);
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint;
    wm->input = True;
    XSetWMHints(d, xid, wm);
    XFree(wm);
    // The runtime places and sizes the form; the user cannot resize it.
    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | PMinSize | PMaxSize | PWinGravity;
    size->x = x();
    size->y = y();
    size->min_width = size->max_width = w();
    size->min_height = size->max_height = h();
    size->win_gravity = StaticGravity;
    XSetWMNormalHints(d, xid, size);
    XFree(size);

    std::vector<Atom> state;
    if (form_.borderStyle() == BorderStyle::FixedToolWindow) {
        // A title bar with a close box only: close, and move where the form is moveable; no
        // resize, minimise or maximise.
        constexpr long kFunctions = 1, kDecorations = 2;
        constexpr long kFuncMove = 4, kFuncClose = 32;
        constexpr long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;
        const long motif[5] = {kFunctions | kDecorations, (form_.moveable() ? kFuncMove : 0) | kFuncClose,
                               kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
        XChangeProperty(d, xid, atoms.motifHints, atoms.motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        XChangeProperty(d, xid, atoms.windowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&atoms.typeUtility), 1);
    } else if (form_.borderStyle() == BorderStyle::None) {
        const long motif[5] = {2, 0, 0, 0, 0};  // no decorations
        XChangeProperty(d, xid, atoms.motifHints, atoms.motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    }
    if (!form_.showInTaskbar()) {
        state.push_back(atoms.stateSkipTaskbar);
        state.push_back(atoms.stateSkipPager);
    }
    if (topmost) state.push_back(atoms.stateAbove);
    XChangeProperty(d, xid, atoms.wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));
}

void FormWindow::resize(int x, int y, int w, int h) {
    Fl_Double_Window::resize(x, y, w, h);
    if (placing_ || !shown() || lockScreen_ || retired_ || form_.moveable()) return;
    // FLTK reports here where the window system put the window. A window manager that moved a
    // form the user may not move gets it put back, once for each place it moves it to: one
    // that keeps it somewhere else on purpose is not asked again and again.
    if (x == placeX_ && y == placeY_) {
        refusedX_ = refusedY_ = -1;
        return;
    }
    if (x == refusedX_ && y == refusedY_) return;
    refusedX_ = x;
    refusedY_ = y;
    XMoveWindow(fl_display, fl_xid(this), placeX_, placeY_);
}

void FormWindow::draw() {
    // A window's own x() and y() are its place on the screen; it draws from its corner.
    draw_box(box(), 0, 0, w(), h(), color());
    // The form's picture sits at the top left of the client area, under the controls.
    if (form_.picture() == Picture::AppIcon) {
        if (Fl_RGB_Image* picture = appIcon32()) picture->draw(0, 0);
    }
    draw_children();
}

Control* FormWindow::controlAt(int x, int y) const {
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
        const Fl_Widget* w = it->second;
        // A hidden or disabled control is no target: the pointer is over the form there.
        if (!w->visible() || (!w->active() && it->first->kind() != ControlKind::Label)) continue;
        if (x >= w->x() && x < w->x() + w->w() && y >= w->y() && y < w->y() + w->h()) return it->first;
    }
    return nullptr;
}

void FormWindow::pointerMoved(int x, int y) {
    if (retired_ || !form_.visible()) return;
    // The server reports a warp to where the pointer already is as a motion. Pinning warps on
    // every move, so passing those on would pin, warp and report again without end.
    if (x == lastPointerX_ && y == lastPointerY_) return;
    lastPointerX_ = x;
    lastPointerY_ = y;
    Control* over = controlAt(x, y);
    engine().userMouseMove(form_, over, toTwips(x), toTwips(y));
}

void FormWindow::applyFocus() {
    if (retired_ || !shown()) return;
    Control* c = form_.activeControl();
    Fl_Widget* w = c && engine().canReceiveInput(*c) ? widgetOf(*c) : nullptr;
    const ScopedCount mirroring = backend_.mirroringNow();
    if (w) {
        if (Fl::focus() != w) w->take_focus();
    } else if (Fl::focus() && Fl::focus()->window() == this) {
        Fl::focus(this);
    }
}

void FormWindow::onWidgetFocus(Control& control) {
    if (retired_ || backend_.mirroring()) return;
    if (form_.activeControl() == &control) return;
    engine().userFocus(control);
}

void FormWindow::onWidgetInput(Control& control, Fl_Widget& widget) {
    if (retired_ || backend_.mirroring()) return;
    switch (control.kind()) {
        case ControlKind::TextBox:
            engine().userTextChanged(static_cast<TextBox&>(control), static_cast<Fl_Input&>(widget).value());
            break;
        case ControlKind::HScrollBar:
            engine().userScroll(static_cast<HScrollBar&>(control),
                                static_cast<int>(std::lround(static_cast<Fl_Scrollbar&>(widget).value())));
            break;
        default:
            if (isLockButton(control)) backend_.pressLockButton(control, false);
            else engine().userClick(control);
            break;
    }
    // The runtime may have refused or changed what the widget did on its own (a tick, a text).
    mirror(control);
}

int FormWindow::handle(int event) {
    if (retired_) {
        // Gone from the runtime, still on screen for a moment: swallow the user's input.
        switch (event) {
            case FL_PUSH:
            case FL_RELEASE:
            case FL_KEYBOARD:
            case FL_SHORTCUT:
                return 1;
            default:
                return Fl_Double_Window::handle(event);
        }
    }
    switch (event) {
        case FL_PUSH: {
            if (engine().active() != &form_) {
                engine().userActivate(form_);
                if (retired_ || !form_.visible()) return 1;
            }
            const int x = Fl::event_x(), y = Fl::event_y();
            if (controlAt(x, y)) break;
            const int fl = Fl::event_button();
            const int button = fl == FL_RIGHT_MOUSE ? 2 : fl == FL_MIDDLE_MOUSE ? 4 : 1;
            const bool dbl = fl == FL_LEFT_MOUSE && Fl::event_clicks() > 0;
            engine().userMouseDown(form_, button, toTwips(x), toTwips(y));
            if (dbl && !retired_) engine().userDblClick(form_);
            return 1;
        }
        case FL_KEYBOARD:
        case FL_SHORTCUT:
            if (handleKey()) return 1;
            break;
        default:
            break;
    }
    return Fl_Double_Window::handle(event);
}

// A lock screen's button checks the password typed into it.
bool FormWindow::isLockButton(const Control& control) const {
    return control.kind() == ControlKind::CommandButton && wantsLockScreen();
}

bool FormWindow::handleKey() {
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    if (key == FL_F + 4 && (state & FL_ALT)) {
        engine().userClose(form_);
        return true;
    }
    Control* focus = form_.activeControl();
    if ((!focus || !engine().canReceiveInput(*focus)) && !engine().firstFocusable(form_)) {
        // None of its controls can take a key now (the screen-saver lock before its prompt
        // shows): the form's first, and a control that then has the focus takes it as it would
        // have.
        engine().userFormKey(form_);
        if (retired_ || !form_.visible()) return true;
        applyFocus();
        if (Fl_Widget* now = Fl::focus(); now && now != this && now->window() == this) now->handle(FL_KEYBOARD);
        return true;
    }
    if (key == FL_Tab) {
        // The runtime keeps the tab order; FLTK's own navigation would follow creation order.
        if (focus) engine().userKey(*focus, (state & FL_SHIFT) ? Key::BackTab : Key::Tab);
        return true;
    }
    // The arrow keys go round an option group in the runtime's order, selecting as they go
    // (FLTK's own arrow navigation would move to whatever widget lies that way).
    if (focus && focus->kind() == ControlKind::OptionButton && !(state & (FL_CTRL | FL_ALT | FL_META))) {
        const bool up = key == FL_Up || key == FL_Left;
        if (up || key == FL_Down || key == FL_Right) {
            const Key arrow = key == FL_Up ? Key::Up : key == FL_Left ? Key::Left : key == FL_Down ? Key::Down : Key::Right;
            engine().userKey(*focus, arrow);
            return true;
        }
    }
    if ((key == FL_Enter || key == FL_KP_Enter) && focus) {
        if (isLockButton(*focus)) backend_.pressLockButton(*focus, true);
        else engine().userKey(*focus, Key::Enter);
        return true;
    }
    return false;
}

void FormWindow::onWindowCallback(Fl_Widget* w, void*) {
    auto* self = static_cast<FormWindow*>(w);
    // FLTK calls this for Escape as well; only the window manager's close request closes.
    if (Fl::event() != FL_CLOSE || self->retired_) return;
    self->engine().userClose(self->form_);
}

}  // namespace forms::x11
