// The Backend calls: the runtime's model mirrored into native windows.
#include "forms/win32/win32_backend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/win32/shared/wide_text.h"

#include <commctrl.h>

namespace forms::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"KarveloForm";
constexpr wchar_t kAppClass[] = L"KarveloApp";
constexpr wchar_t kImageClass[] = L"KarveloImage";

std::wstring wide(const std::string& text) {
    std::u16string w = utf8ToUtf16(text);
    std::wstring out(w.begin(), w.end());
    wipeWide(w);
    return out;
}

DWORD styleFor(BorderStyle border) {
    // A fixed tool window has a small title bar with a close box only; "none" has no frame at all.
    return border == BorderStyle::FixedToolWindow ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN)
                                                  : (WS_POPUP | WS_CLIPCHILDREN);
}

DWORD exStyleFor(BorderStyle border, bool inTaskbar) {
    // A tool window never gets a taskbar button; neither does any form kept out of the taskbar.
    if (border == BorderStyle::FixedToolWindow || !inTaskbar) return WS_EX_TOOLWINDOW;
    return WS_EX_APPWINDOW;
}

// The manifest asks for per-monitor awareness (v2), so each monitor is covered in its own
// pixels; the call here only matters where the manifest was not read.
int primaryMonitorDpi() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using MonitorDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto setContext = user ? reinterpret_cast<SetContext>(
                                       reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")))
                                 : nullptr;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (!setContext || !setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) SetProcessDPIAware();
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        const auto monitorDpi =
            reinterpret_cast<MonitorDpi>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        // MDT_EFFECTIVE_DPI of the monitor that holds the screen's origin: the primary one.
        const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        const bool got = monitorDpi && monitorDpi(primary, 0, &x, &y) == S_OK;
        FreeLibrary(shcore);
        if (got && y > 0) return static_cast<int>(y);
    }
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = std::max(1, GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

}  // namespace

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
    // Sizes are twips; the primary monitor's real resolution decides how many pixels they are.
    dpi_ = primaryMonitorDpi();
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    registerClasses();
    // A hidden top-level window: it holds the timer and hears the session end, which only
    // top-level windows are told about.
    app_ = CreateWindowExW(0, kAppClass, L"Karvelo98", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance_, this);
    outsideEndAsked_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    outsideEndDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Win32Backend::~Win32Backend() {
    ended_ = true;
    engine_ = nullptr;
    // Left to the guard: everything stands until the process has gone.
    if (leftToGuard_) return;
    endHold();
    {
        // Windows left over (the program's forms may already be gone) hear nothing more from
        // here on: destroying one activates another, and that one must not look at its form.
        Quiet quiet(*this);
        for (auto& [form, fw] : forms_) SetWindowLongPtrW(fw->hwnd, GWLP_USERDATA, 0);
        for (auto& [form, fw] : forms_) DestroyWindow(fw->hwnd);
        forms_.clear();
        if (app_) DestroyWindow(app_);
    }
    if (outsideEndAsked_) CloseHandle(outsideEndAsked_);
    if (outsideEndDone_) CloseHandle(outsideEndDone_);
}

void Win32Backend::registerClasses() {
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = FormProc;
    form.hInstance = instance_;
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW app{};
    app.cbSize = sizeof(app);
    app.lpfnWndProc = AppProc;
    app.hInstance = instance_;
    app.lpszClassName = kAppClass;
    RegisterClassExW(&app);

    WNDCLASSEXW image{};
    image.cbSize = sizeof(image);
    image.lpfnWndProc = ImageProc;
    image.hInstance = instance_;
    image.hCursor = form.hCursor;
    image.lpszClassName = kImageClass;
    RegisterClassExW(&image);
}

// --- units and lookup

int Win32Backend::px(double tw) const { return static_cast<int>(std::lround(tw * dpi_ / 1440.0)); }

double Win32Backend::twips(int pixels) const { return pixels * 1440.0 / dpi_; }

DWORD Win32Backend::formStyle(const Form& form) const { return styleFor(form.borderStyle()); }

DWORD Win32Backend::formExStyle(const Form& form) const {
    return exStyleFor(form.borderStyle(), form.showInTaskbar());
}

Win32Backend::FormWindow* Win32Backend::windowOf(const Form& form) {
    const auto it = forms_.find(&form);
    return it == forms_.end() ? nullptr : it->second.get();
}

Win32Backend::ChildWindow* Win32Backend::childOf(const Control& control) {
    FormWindow* fw = windowOf(control.parent());
    if (!fw) return nullptr;
    const auto it = fw->children.find(&control);
    return it == fw->children.end() ? nullptr : it->second.get();
}

Size Win32Backend::screenPixels() {
    return {static_cast<double>(GetSystemMetrics(SM_CXSCREEN)), static_cast<double>(GetSystemMetrics(SM_CYSCREEN))};
}

Size Win32Backend::frameExtra(BorderStyle style) {
    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, styleFor(style), FALSE, exStyleFor(style, false));
    return {twips(r.right - r.left - 100), twips(r.bottom - r.top - 100)};
}

std::int64_t Win32Backend::nowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// --- forms

std::uintptr_t Win32Backend::createWindow(Form& form) {
    Quiet quiet(*this);
    auto fw = std::make_unique<FormWindow>();
    fw->backend = this;
    fw->form = &form;
    FormWindow* raw = fw.get();
    forms_[&form] = std::move(fw);
    const HWND hwnd = CreateWindowExW(formExStyle(form), kFormClass, wide(form.caption()).c_str(), formStyle(form),
                                      0, 0, 0, 0, nullptr, nullptr, instance_, raw);
    if (!hwnd) {
        const DWORD error = GetLastError();
        forms_.erase(&form);
        throw std::runtime_error("cannot create the window of " + form.name() + " (error " + std::to_string(error) +
                                 ")");
    }
    raw->style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    raw->exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // A form the user may not move has no "Move" in its window menu (WM_SYSCOMMAND refuses it too).
    if (!form.moveable())
        if (HMENU menu = GetSystemMenu(hwnd, FALSE)) DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    if (form.icon() == Picture::AppIcon) {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gdi_.icon(true)));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gdi_.icon(false)));
    }
    try {
        for (Control* control : form.controls()) createChild(*raw, *control);
    } catch (...) {
        DestroyWindow(hwnd);
        forms_.erase(&form);
        throw;
    }
    applyFormGeometry(*raw);
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

void Win32Backend::destroyWindow(Form& form) {
    FormWindow* fw = windowOf(form);
    if (!fw || leftToGuard_) return;
    Quiet quiet(*this);
    const HWND hwnd = fw->hwnd;
    DestroyWindow(hwnd);
    forms_.erase(&form);
}

void Win32Backend::applyFormGeometry(FormWindow& fw) {
    const Form& form = *fw.form;
    if (IsIconic(fw.hwnd)) return;
    if (form.windowState() == vbMaximized) {
        // A maximised form covers every monitor, so nothing of the desktop shows beside a lock
        // screen; the model's client area is the primary screen inside it.
        const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
        RECT r{vx, vy, vx + GetSystemMetrics(SM_CXVIRTUALSCREEN), vy + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        AdjustWindowRectEx(&r, formStyle(form), FALSE, formExStyle(form));
        SetWindowPos(fw.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fw.originX = -vx;
        fw.originY = -vy;
    } else {
        RECT r{0, 0, px(form.scaleWidth()), px(form.scaleHeight())};
        AdjustWindowRectEx(&r, formStyle(form), FALSE, formExStyle(form));
        SetWindowPos(fw.hwnd, nullptr, px(form.left()), px(form.top()), r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fw.originX = 0;
        fw.originY = 0;
    }
    for (auto& [control, cw] : fw.children) applyChildGeometry(fw, *cw);
    InvalidateRect(fw.hwnd, nullptr, TRUE);
}

void Win32Backend::formChanged(Form& form, FormProp what) {
    FormWindow* fw = windowOf(form);
    if (!fw) return;
    Quiet quiet(*this);
    switch (what) {
        case FormProp::Visible:
            if (form.visible()) {
                applyFormGeometry(*fw);
                ShowWindow(fw->hwnd, form.windowState() == vbMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
            } else {
                ShowWindow(fw->hwnd, SW_HIDE);
            }
            break;
        case FormProp::WindowState:
            if (form.visible()) {
                if (form.windowState() == vbMinimized) ShowWindow(fw->hwnd, SW_SHOWMINNOACTIVE);
                else if (IsIconic(fw->hwnd)) ShowWindow(fw->hwnd, SW_SHOWNOACTIVATE);
            }
            applyFormGeometry(*fw);
            break;
        case FormProp::Geometry:
            applyFormGeometry(*fw);
            break;
        case FormProp::Caption:
            SetWindowTextW(fw->hwnd, wide(form.caption()).c_str());
            break;
        case FormProp::Tag:
            break;
    }
}

void Win32Backend::activated(Form& form) {
    FormWindow* fw = windowOf(form);
    if (!fw) return;
    Quiet quiet(*this);
    if (IsIconic(fw->hwnd)) ShowWindow(fw->hwnd, SW_RESTORE);
    SetForegroundWindow(fw->hwnd);
    SetActiveWindow(fw->hwnd);
}

void Win32Backend::focusChanged(Form& form, Control* control) {
    FormWindow* fw = windowOf(form);
    // A form that is not the active window takes its focus when it is activated.
    if (!fw || GetActiveWindow() != fw->hwnd) return;
    Quiet quiet(*this);
    ChildWindow* cw = control ? childOf(*control) : nullptr;
    SetFocus(cw ? cw->hwnd : fw->hwnd);
}

// --- controls

void Win32Backend::createChild(FormWindow& fw, Control& control) {
    const wchar_t* cls = nullptr;
    std::string text;
    DWORD style = WS_CHILD;
    DWORD ex = 0;
    switch (control.kind()) {
        case ControlKind::TextBox: {
            const auto& box = static_cast<const TextBox&>(control);
            cls = L"EDIT";
            text = box.text();
            style |= ES_LEFT | ES_AUTOHSCROLL | (box.PasswordChar() ? ES_PASSWORD : 0);
            ex = WS_EX_CLIENTEDGE;
            break;
        }
        case ControlKind::CommandButton:
            cls = L"BUTTON";
            text = static_cast<const CaptionedControl&>(control).caption();
            style |= BS_PUSHBUTTON | BS_MULTILINE;
            break;
        case ControlKind::Label: {
            const auto& label = static_cast<const Label&>(control);
            cls = L"STATIC";
            text = label.caption();
            // SS_NOTIFY makes the label take the pointer itself, so moves over it are not the form's.
            style |= SS_NOTIFY | (label.alignment() == Alignment::Center  ? SS_CENTER
                                  : label.alignment() == Alignment::Right ? SS_RIGHT
                                                                          : SS_LEFT);
            break;
        }
        case ControlKind::CheckBox:
            cls = L"BUTTON";
            text = static_cast<const CaptionedControl&>(control).caption();
            // Not an automatic box: the runtime owns the tick and the window only mirrors it.
            style |= BS_CHECKBOX | BS_MULTILINE;
            break;
        case ControlKind::OptionButton:
            cls = L"BUTTON";
            text = static_cast<const CaptionedControl&>(control).caption();
            style |= BS_RADIOBUTTON | BS_MULTILINE;
            break;
        case ControlKind::HScrollBar:
            cls = L"SCROLLBAR";
            style |= SBS_HORZ;
            break;
        case ControlKind::Image:
            cls = kImageClass;
            break;
        case ControlKind::Timer:
        case ControlKind::Menu:
            return;
    }
    if (control.visible()) style |= WS_VISIBLE;
    if (!control.enabled()) style |= WS_DISABLED;

    auto cw = std::make_unique<ChildWindow>();
    cw->backend = this;
    cw->owner = &fw;
    cw->control = &control;
    std::wstring shownText = wide(text);
    cw->hwnd = CreateWindowExW(ex, cls, shownText.c_str(), style, 0, 0, 0, 0, fw.hwnd, nullptr, instance_, nullptr);
    // A text box's text may be a password.
    wipeWide(shownText);
    wipe(text);
    // A form missing one of its controls (a lock screen without its password box) is no form.
    if (!cw->hwnd)
        throw std::runtime_error("cannot create the window of " + fw.form->name() + "." + control.name() + " (error " +
                                 std::to_string(GetLastError()) + ")");
    ChildWindow& child = *cw;
    fw.children[&control] = std::move(cw);

    if (control.kind() == ControlKind::TextBox) {
        const auto& box = static_cast<const TextBox&>(control);
        // No length limit beyond what an edit box can hold.
        SendMessageW(child.hwnd, EM_SETLIMITTEXT, 0, 0);
        if (box.PasswordChar())
            SendMessageW(child.hwnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(box.PasswordChar()), 0);
    }
    // Kept with the window: the image class's procedure and the form's notifications find
    // their control from the handle (the standard controls leave this slot to the program).
    SetWindowLongPtrW(child.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&child));
    SetWindowSubclass(child.hwnd, ChildProc, 1, reinterpret_cast<DWORD_PTR>(&child));
    applyChildGeometry(fw, child);
    applyChildStyle(child);
    applyValue(child);
    addToolTip(fw, child);
}

void Win32Backend::applyChildGeometry(const FormWindow& fw, ChildWindow& cw) {
    const Control& c = *cw.control;
    SetWindowPos(cw.hwnd, nullptr, fw.originX + px(c.left()), fw.originY + px(c.top()), px(c.width()),
                 px(c.height()), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::applyChildStyle(ChildWindow& cw) {
    SendMessageW(cw.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(gdi_.font(cw.control->font(), dpi_)), TRUE);
    InvalidateRect(cw.hwnd, nullptr, TRUE);
}

void Win32Backend::applyValue(ChildWindow& cw) {
    switch (cw.control->kind()) {
        case ControlKind::CheckBox:
            SendMessageW(cw.hwnd, BM_SETCHECK, static_cast<const CheckBox&>(*cw.control).value() == 1 ? BST_CHECKED
                                                                                                       : BST_UNCHECKED,
                         0);
            break;
        case ControlKind::OptionButton:
            SendMessageW(cw.hwnd, BM_SETCHECK,
                         static_cast<const OptionButton&>(*cw.control).value() ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case ControlKind::HScrollBar: {
            const auto& bar = static_cast<const HScrollBar&>(*cw.control);
            // A bar whose Min lies above its Max runs the other way; the native one cannot.
            const int lo = std::min(bar.Min(), bar.Max());
            const int hi = std::max(bar.Min(), bar.Max());
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
            si.nMin = lo;
            si.nMax = hi;
            si.nPage = 0;
            si.nPos = bar.Min() <= bar.Max() ? bar.value() : lo + hi - bar.value();
            SetScrollInfo(cw.hwnd, SB_CTL, &si, TRUE);
            break;
        }
        default:
            break;
    }
}

void Win32Backend::addToolTip(FormWindow& fw, ChildWindow& cw) {
    const std::string& tip = cw.control->ToolTipText();
    if (tip.empty()) return;
    if (!fw.tooltip) {
        fw.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, fw.hwnd, nullptr,
                                     instance_, nullptr);
        if (!fw.tooltip) return;
        SendMessageW(fw.tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    std::wstring text = wide(tip);
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = fw.hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(cw.hwnd);
    info.lpszText = text.data();
    SendMessageW(fw.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Win32Backend::controlChanged(Control& control, Prop what) {
    ChildWindow* cw = childOf(control);
    if (!cw) return;
    Quiet quiet(*this);
    switch (what) {
        case Prop::Geometry:
            if (FormWindow* fw = windowOf(control.parent())) applyChildGeometry(*fw, *cw);
            InvalidateRect(cw->hwnd, nullptr, TRUE);
            break;
        case Prop::Visible:
            ShowWindow(cw->hwnd, control.visible() ? SW_SHOWNA : SW_HIDE);
            break;
        case Prop::Enabled:
            EnableWindow(cw->hwnd, control.enabled());
            break;
        case Prop::Text:
            if (control.kind() == ControlKind::TextBox) syncText(*cw);
            break;
        case Prop::Caption:
            if (auto* captioned = dynamic_cast<const CaptionedControl*>(&control)) {
                SetWindowTextW(cw->hwnd, wide(captioned->caption()).c_str());
                InvalidateRect(cw->hwnd, nullptr, TRUE);
            }
            break;
        case Prop::Value:
        case Prop::Range:
            applyValue(*cw);
            break;
        case Prop::Style:
            applyChildStyle(*cw);
            break;
        case Prop::Tag:
        case Prop::Checked:
        case Prop::Interval:
            break;
    }
}

void Win32Backend::syncText(ChildWindow& cw) {
    const auto& box = static_cast<const TextBox&>(*cw.control);
    const int length = GetWindowTextLengthW(cw.hwnd);
    std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextW(cw.hwnd, shown.data(), length + 1)));
    std::wstring wanted = wide(box.text());
    // Writing the text the box already shows would put the caret back at the start while
    // the user types.
    if (shown != wanted) {
        Quiet quiet(*this);
        SetWindowTextW(cw.hwnd, wanted.c_str());
        SendMessageW(cw.hwnd, EM_SETSEL, wanted.size(), wanted.size());
    }
    // Either may be a password.
    wipeWide(shown);
    wipeWide(wanted);
}

// --- modal pieces

void Win32Backend::messageBox(const std::string& title, const std::string& text) {
    // Task-modal, as the runtime's message box is: every window of the program waits for OK.
    MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
}

namespace {
HMENU buildMenu(const Menu& menu, std::vector<Menu*>& ids) {
    HMENU made = CreatePopupMenu();
    for (Menu* item : menu.items()) {
        if (!item->visible()) continue;
        if (item->isSeparator()) {
            AppendMenuW(made, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = (item->checked() ? MF_CHECKED : 0U) | (item->enabled() ? 0U : MF_GRAYED);
        if (!item->items().empty()) {
            AppendMenuW(made, MF_POPUP | state, reinterpret_cast<UINT_PTR>(buildMenu(*item, ids)),
                        wide(item->caption()).c_str());
        } else {
            ids.push_back(item);
            AppendMenuW(made, MF_STRING | state, ids.size(), wide(item->caption()).c_str());
        }
    }
    return made;
}
}  // namespace

Menu* Win32Backend::popupMenu(Form& form, Menu& menu) {
    FormWindow* fw = windowOf(form);
    if (!fw) return nullptr;
    const HWND hwnd = fw->hwnd;
    std::vector<Menu*> ids;
    HMENU popup = buildMenu(menu, ids);
    POINT at{};
    GetCursorPos(&at);
    {
        // The menu closes properly on a click elsewhere only when its window is in front.
        Quiet quiet(*this);
        SetForegroundWindow(hwnd);
    }
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, hwnd, nullptr));
    PostMessageW(hwnd, WM_NULL, 0, 0);
    DestroyMenu(popup);
    return chosen >= 1 && chosen <= ids.size() ? ids[chosen - 1] : nullptr;
}

// --- timers and the loop

void Win32Backend::timersChanged() {
    if (!engine_ || !app_) return;
    const auto due = ended_ ? std::nullopt : engine_->nextTimerDue();
    if (!due) {
        KillTimer(app_, kTimerId_);
        return;
    }
    const std::int64_t wait = std::clamp<std::int64_t>(*due - nowMs(), USER_TIMER_MINIMUM, 0x7FFFFFFF);
    SetTimer(app_, kTimerId_, static_cast<UINT>(wait), nullptr);
}

void Win32Backend::programEnded() {
    if (ended_) return;
    ended_ = true;
    if (!leftToGuard_) {
        endHold();
        if (beforeOrdinaryEnd) beforeOrdinaryEnd();
    }
    if (app_) {
        KillTimer(app_, kTimerId_);
        checkGate_.cancel();
    }
    PostQuitMessage(0);
}

void Win32Backend::run() {
    MSG msg;
    guardedMessage([this] {
        syncLock();
        return LRESULT{0};
    });
    while (!ended_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        dispatch(msg);
        // Under the fault policy: the guard's link is told of the lock from here.
        guardedMessage([this] {
            syncLock();
            return LRESULT{0};
        });
    }
}

void Win32Backend::requestEndFromOtherThread(DWORD waitMs) {
    if (ended_ || !app_ || !outsideEndAsked_ || !outsideEndDone_) return;
    SetEvent(outsideEndAsked_);
    if (PostMessageW(app_, kWakeMessage_, 0, 0)) WaitForSingleObject(outsideEndDone_, waitMs);
}

void Win32Backend::wake() {
    if (app_) PostMessageW(app_, kWakeMessage_, 0, 0);
}

void Win32Backend::deliver(const std::function<void(Engine&)>& event) {
    if (!engine_ || ended_ || quiet_ > 0) return;
    event(*engine_);
}

}  // namespace forms::win32
