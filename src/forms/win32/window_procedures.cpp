// Window procedures: the user's input on our windows turned into the Engine's user* events.
// Any event may unload forms and destroy windows, so nothing of a window's records is used
// after an event has been delivered without looking it up again by its handle.
#include <windowsx.h>

#include <utility>

#include "forms/win32/shared/wide_text.h"
#include "forms/win32/win32_backend.h"
#include "lock/lock_limits.h"

#include <commctrl.h>

namespace forms::win32 {
namespace {

// The text typed into a box, which may be a password: its wide copy is wiped here; the one
// returned goes to the runtime.
std::string windowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd, reinterpret_cast<wchar_t*>(text.data()), length + 1)));
    std::string utf8 = utf16ToUtf8(text);
    wipeWide(text);
    return utf8;
}

}  // namespace

LRESULT CALLBACK Win32Backend::FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* fw = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        fw->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fw));
    }
    auto* fw = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!fw) return DefWindowProcW(hwnd, msg, wp, lp);
    return fw->backend->guardedMessage([&] { return fw->backend->formMessage(*fw, msg, wp, lp); });
}

LRESULT CALLBACK Win32Backend::AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Win32Backend*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->guardedMessage([&] { return self->appMessage(hwnd, msg, wp, lp); });
}

LRESULT CALLBACK Win32Backend::ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, ChildProc, 1);
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    auto* cw = reinterpret_cast<ChildWindow*>(ref);
    Win32Backend& self = *cw->backend;
    // A password box tells its text to no other thread, another program's included (Windows
    // says only that the message was sent from elsewhere; no thread of this program asks).
    if ((msg == WM_GETTEXT || msg == EM_GETLINE) && InSendMessage() && cw->control->kind() == ControlKind::TextBox &&
        static_cast<const TextBox&>(*cw->control).PasswordChar()) {
        if (msg == WM_GETTEXT && wp > 0 && lp) *reinterpret_cast<wchar_t*>(lp) = L'\0';
        return 0;
    }
    return self.guardedMessage([&] {
        const Origin origin = self.originOf(hwnd, msg);
        // A lock screen's password box and button drop what did not come from the user.
        if (!self.lockControlTakes(*cw, msg, origin)) return LRESULT{0};
        // While the control handles the user's key or click, what it sends itself (its
        // notification that it was clicked, a paste for Ctrl+V) is the user's too.
        const HWND outer = self.whileTyped_;
        if (origin == Origin::Input || origin == Origin::TypedChar) self.whileTyped_ = hwnd;
        struct Restore {
            Win32Backend& b;
            HWND was;
            ~Restore() { b.whileTyped_ = was; }
        } restore{self, outer};
        LRESULT result = 0;
        if (self.childMessage(*cw, msg, wp, lp, result)) return result;
        return DefSubclassProc(hwnd, msg, wp, lp);
    });
}

Win32Backend::ChildWindow* Win32Backend::childOfHwnd(const FormWindow& fw, HWND hwnd) {
    // Only a child of the form's own: another window's slot may hold anything.
    if (!hwnd || GetParent(hwnd) != fw.hwnd) return nullptr;
    auto* cw = reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return cw && cw->owner == &fw && cw->hwnd == hwnd ? cw : nullptr;
}

LRESULT CALLBACK Win32Backend::ImageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* cw = reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!cw) return DefWindowProcW(hwnd, msg, wp, lp);
    return cw->backend->guardedMessage([&] { return cw->backend->imageMessage(*cw, msg, wp, lp); });
}

LRESULT Win32Backend::imageMessage(ChildWindow& child, UINT msg, WPARAM wp, LPARAM lp) {
    const HWND hwnd = child.hwnd;
    ChildWindow* cw = &child;
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            const Colour back = cw->control->parent().BackColor();
            FillRect(dc, &r, back ? cw->backend->gdi_.brush(*back) : GetSysColorBrush(COLOR_BTNFACE));
            const auto& image = static_cast<const Image&>(*cw->control);
            if (image.picture() == Picture::AppIcon) {
                const bool stretch = image.stretch();
                DrawIconEx(dc, 0, 0, cw->backend->gdi_.icon(true), stretch ? r.right : 32, stretch ? r.bottom : 32, 0,
                           nullptr, DI_NORMAL);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// --- forms

LRESULT Win32Backend::formMessage(FormWindow& fw, UINT msg, WPARAM wp, LPARAM lp) {
    const HWND hwnd = fw.hwnd;
    Form& form = *fw.form;  // form objects outlive their windows
    const auto at = [&] { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; };
    LRESULT kept = 0;
    if (isLockScreen(form) && lockScreenKeeps(fw, msg, wp, lp, kept)) return kept;
    const auto mouseDown = [&](int button) {
        const POINT p = at();
        const double x = twips(p.x - fw.originX);
        const double y = twips(p.y - fw.originY);
        deliver([&](Engine& e) { e.userMouseDown(form, button, x, y); });
    };
    switch (msg) {
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) break;
            deliver([&](Engine& e) { e.userActivate(form); });
            // The window system would give the keyboard to the form itself; the runtime
            // remembers which of its controls had it.
            if (auto* again = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                const HWND focus = GetFocus();
                if (focus != hwnd && IsChild(hwnd, focus)) return 0;
                Quiet quiet(*this);
                Control* control = again->form->activeControl();
                ChildWindow* cw = control ? childOf(*control) : nullptr;
                SetFocus(cw && IsWindowVisible(cw->hwnd) && IsWindowEnabled(cw->hwnd) ? cw->hwnd : hwnd);
            }
            return 0;
        case WM_CLOSE:
            // Whether the form goes is the runtime's decision (its unload handlers may refuse).
            deliver([&](Engine& e) { e.userClose(form); });
            return 0;
        case WM_MOUSEMOVE:
            reportMouseMove(fw, nullptr, at());
            return 0;
        case WM_LBUTTONDOWN:
            mouseDown(1);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            mouseDown(2);
            return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            mouseDown(4);
            return 0;
        case WM_LBUTTONDBLCLK:
            deliver([&](Engine& e) { e.userDblClick(form); });
            return 0;
        case WM_KEYDOWN:
            // The form itself has the keyboard: none of its controls can take a key (the
            // screen-saver lock before its prompt shows). A typed key is the form's first
            // (Form_KeyPress), which may give a control the focus.
            if (originOf(hwnd, msg) == Origin::Input) deliver([&](Engine& e) { e.userFormKey(form); });
            return 0;
        case WM_CHAR: {
            // The character that key made was posted to the form; the control that has the
            // focus now takes it, as typed.
            const HWND focus = GetFocus();
            if (originOf(hwnd, msg) != Origin::TypedChar || !focus || GetParent(focus) != hwnd) return 0;
            const Current outer = typedChar_;
            typedChar_ = {focus, WM_CHAR};
            SendMessageW(focus, WM_CHAR, wp, lp);
            typedChar_ = outer;
            return 0;
        }
        case WM_COMMAND:
            if (lp) onCommand(fw, reinterpret_cast<HWND>(lp), HIWORD(wp));
            return 0;
        case WM_HSCROLL:
            if (lp) onScroll(fw, reinterpret_cast<HWND>(lp), LOWORD(wp));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return onColour(fw, reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp), msg);
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            const Colour back = form.BackColor();
            FillRect(reinterpret_cast<HDC>(wp), &r, back ? gdi_.brush(*back) : GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_PAINT:
            paintForm(fw);
            return 0;
        case WM_SYSCOMMAND:
            // Dragging the title bar and "Move" from the keyboard both arrive as SC_MOVE.
            if (!form.moveable() && (wp & 0xFFF0) == SC_MOVE) return 0;
            break;
        case WM_GETMINMAXINFO:
            // A small form keeps its designed size instead of the window system's smallest
            // title-bar width, so its place (the ready window's right edge) is where it was put.
            reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{1, 1};
            return 0;
        case WM_ACTIVATEAPP:
            // Another program took the foreground from a lock screen: taken back at once, and
            // Windows' own lock goes on when that happens too often. (Every top-level window of
            // the program is told; the lock screen's telling counts.)
            if (!wp && holding_ && shownLockScreen() == &fw) {
                if (app_) PostMessageW(app_, kRetakeMessage_, 0, 0);
                countSteal("the foreground");
            }
            break;
        case WM_DPICHANGED: {
            // Lengths stay at the primary monitor's scale, where the controls are; a lock
            // screen keeps covering every monitor whatever their scales.
            Quiet quiet(*this);
            applyFormGeometry(fw);
            return 0;
        }
        case WM_DISPLAYCHANGE: {
            Quiet quiet(*this);
            applyFormGeometry(fw);
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Win32Backend::paintForm(FormWindow& fw) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(fw.hwnd, &ps);
    // The form's picture is drawn at its natural size in the top left corner.
    if (fw.form->picture() == Picture::AppIcon)
        DrawIconEx(dc, fw.originX, fw.originY, gdi_.icon(true), 32, 32, 0, nullptr, DI_NORMAL);
    EndPaint(fw.hwnd, &ps);
}

void Win32Backend::reportMouseMove(FormWindow& fw, Control* over, POINT client) {
    POINT screen = client;
    ClientToScreen(fw.hwnd, &screen);
    // Windows also sends a move when a window appears under a still pointer or the pointer is
    // put where it already is; only a real change of place counts as a move.
    const HWND target = over ? childOf(*over)->hwnd : fw.hwnd;
    if (target == lastMoveWindow_ && screen.x == lastMove_.x && screen.y == lastMove_.y) return;
    lastMoveWindow_ = target;
    lastMove_ = screen;
    Form& form = *fw.form;
    const double x = twips(client.x - fw.originX);
    const double y = twips(client.y - fw.originY);
    deliver([&](Engine& e) { e.userMouseMove(form, over, x, y); });
}

void Win32Backend::onCommand(FormWindow& fw, HWND from, int code) {
    ChildWindow* cw = childOfHwnd(fw, from);
    if (!cw) return;
    Control& control = *cw->control;
    switch (control.kind()) {
        case ControlKind::CommandButton:
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            if (code != BN_CLICKED) return;
            // A lock screen's button is clicked only by the user's click or key on it.
            if (!lockControlTakes(*cw, WM_COMMAND, originOf(from, WM_COMMAND))) return;
            if (delayedCheck(control)) return;
            deliver([&](Engine& e) { e.userClick(control); });
            break;
        case ControlKind::TextBox: {
            // Our own writes into the box are not the user's typing.
            if (code != EN_CHANGE || quiet_ > 0) return;
            std::string text = windowText(from);
            // No box holds more than a lock can carry to its guard: the change is undone.
            if (text.size() > lock::kMaxLockText) {
                wipe(text);
                syncText(*cw);
                return;
            }
            deliver([&](Engine& e) { e.userTextChanged(static_cast<TextBox&>(control), std::move(text)); });
            // The runtime may have refused the change or rewritten the text.
            if (ChildWindow* again = childOf(control)) syncText(*again);
            return;
        }
        default:
            return;
    }
    if (ChildWindow* again = childOf(control)) {
        Quiet quiet(*this);
        applyValue(*again);
    }
}

void Win32Backend::onScroll(FormWindow& fw, HWND from, int code) {
    ChildWindow* cw = childOfHwnd(fw, from);
    if (!cw || cw->control->kind() != ControlKind::HScrollBar) return;
    auto& bar = static_cast<HScrollBar&>(*cw->control);
    const bool forward = bar.Min() <= bar.Max();
    const int step = forward ? 1 : -1;
    int value = bar.value();
    switch (code) {
        case SB_LINELEFT: value -= step * bar.SmallChange(); break;
        case SB_LINERIGHT: value += step * bar.SmallChange(); break;
        case SB_PAGELEFT: value -= step * bar.LargeChange(); break;
        case SB_PAGERIGHT: value += step * bar.LargeChange(); break;
        case SB_LEFT: value = bar.Min(); break;
        case SB_RIGHT: value = bar.Max(); break;
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_TRACKPOS | SIF_RANGE;
            GetScrollInfo(from, SB_CTL, &si);
            value = forward ? si.nTrackPos : si.nMin + si.nMax - si.nTrackPos;
            break;
        }
        default:
            // The thumb follows the pointer by itself while it is dragged; the value changes on release.
            return;
    }
    deliver([&](Engine& e) { e.userScroll(bar, value); });
    if (ChildWindow* again = childOf(bar)) {
        Quiet quiet(*this);
        applyValue(*again);
    }
}

LRESULT Win32Backend::onColour(FormWindow& fw, HWND child, HDC dc, UINT msg) {
    const ChildWindow* cw = childOfHwnd(fw, child);
    if (!cw) return DefWindowProcW(fw.hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
    const Control& control = *cw->control;
    const Colour fore = control.ForeColor();
    const Colour back = control.BackColor();
    const bool transparent = control.kind() == ControlKind::Label && !static_cast<const Label&>(control).opaque();
    if (!fore && !back && !transparent)
        return DefWindowProcW(fw.hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
    const bool editable = control.kind() == ControlKind::TextBox && msg == WM_CTLCOLOREDIT;
    SetTextColor(dc, fore ? toColorRef(*fore) : GetSysColor(COLOR_WINDOWTEXT));
    if (transparent) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    const int sys = editable ? COLOR_WINDOW : COLOR_BTNFACE;
    SetBkColor(dc, back ? toColorRef(*back) : GetSysColor(sys));
    return reinterpret_cast<LRESULT>(back ? gdi_.brush(*back) : GetSysColorBrush(sys));
}

// --- controls

bool Win32Backend::childMessage(ChildWindow& cw, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    Control& control = *cw.control;
    switch (msg) {
        case WM_KEYDOWN:
            // The runtime keeps the tab order and decides what Enter does.
            if (wp == VK_TAB) {
                const Key key = GetKeyState(VK_SHIFT) < 0 ? Key::BackTab : Key::Tab;
                deliver([&](Engine& e) { e.userKey(control, key); });
                return true;
            }
            // The arrow keys go round an option group in the runtime's order, selecting as
            // they go.
            if (control.kind() == ControlKind::OptionButton &&
                (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT)) {
                const Key key = wp == VK_UP ? Key::Up : wp == VK_DOWN ? Key::Down : wp == VK_LEFT ? Key::Left : Key::Right;
                deliver([&](Engine& e) { e.userKey(control, key); });
                return true;
            }
            if (wp == VK_RETURN) {
                // Enter on a lock screen's button checks the password as a click does.
                if (control.kind() == ControlKind::CommandButton && delayedCheck(control)) return true;
                deliver([&](Engine& e) { e.userKey(control, Key::Enter); });
                return true;
            }
            return false;
        case WM_CHAR:
            // Swallowed here so that an edit box neither beeps at them nor takes them as text.
            return wp == L'\t' || wp == L'\r';
        case WM_MOUSEMOVE: {
            FormWindow& fw = *cw.owner;
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            MapWindowPoints(cw.hwnd, fw.hwnd, &p, 1);
            const HWND self = cw.hwnd;
            reportMouseMove(fw, &control, p);
            // The button's own hot tracking still wants the move, if the button is still there.
            if (IsWindow(self)) result = DefSubclassProc(self, msg, wp, lp);
            return true;
        }
        case WM_SETFOCUS:
            if (quiet_ == 0) {
                const HWND self = cw.hwnd;
                result = DefSubclassProc(self, msg, wp, lp);
                deliver([&](Engine& e) { e.userFocus(control); });
                return true;
            }
            return false;
        default:
            (void)result;
            return false;
    }
}

// --- the hidden application window

LRESULT Win32Backend::appMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (!engine_ || ended_) return 0;
            if (wp == kTimerId_) {
                KillTimer(hwnd, kTimerId_);
                engine_->runDueTimers(nowMs());
            } else if (wp == kKeepTimerId_) {
                if (FormWindow* lock = holding_ ? shownLockScreen() : nullptr) {
                    keepHold(*lock);
                    // Above any topmost window shown since without taking the foreground.
                    Quiet quiet(*this);
                    SetWindowPos(lock->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                }
                if (everyTick) everyTick();
            } else if (wp == kCheckTimerId_) {
                KillTimer(hwnd, kCheckTimerId_);
                Control* control = nullptr;
                if (checkGate_.due(nowMs(), control) && control) runCheck(*control);
            }
            return 0;
        case kRetakeMessage_:
            if (FormWindow* lock = holding_ && !ended_ ? shownLockScreen() : nullptr) keepHold(*lock);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // Only a session that really ends takes the program with it: a cancelled one leaves
            // the lock where it was, and so does the message posted or sent by another program
            // (Windows says when the session is shutting down).
            if (wp && GetSystemMetrics(SM_SHUTTINGDOWN) && !ended_ && outsideEnd_) {
                outsideEnd_();
                programEnded();
            }
            return 0;
        case kWakeMessage_:
            // Anyone may post this; only the event the console handler set ends the program.
            if (outsideEndAsked_ && WaitForSingleObject(outsideEndAsked_, 0) == WAIT_OBJECT_0) {
                if (!ended_ && outsideEnd_) {
                    outsideEnd_();
                    programEnded();
                }
                if (outsideEndDone_) SetEvent(outsideEndDone_);
            }
            // Also asked for when the guard has gone: the lock state is looked at (and told to
            // a new guard) even while a message box or a menu holds the loop.
            syncLock();
            return 0;
        case WM_CLOSE:
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace forms::win32
