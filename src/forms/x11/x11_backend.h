#pragma once
// The x11 backend: the runtime's forms as FLTK windows, the user32 layer over Xlib, timers on
// real time. Changes of which windows show, which is in front and which holds the keyboard are
// gathered while a handler runs and put on screen together when it has finished, so a lock
// screen that is replaced within one event never leaves the desktop uncovered. While a lock
// screen is up, the lock's defence (lock/lock_defence.h) keeps it in place.
#include "forms/x11/fltk_x.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "forms/backend.h"
#include "forms/engine.h"
#include "forms/scoped_count.h"
#include "forms/x11/atoms.h"
#include "forms/x11/due_timer.h"
#include "forms/x11/launch/early_cover.h"
#include "forms/x11/lock/lock_defence.h"
#include "forms/x11/lock/monitors.h"
#include "forms/x11/desktop/x11_desktop.h"
#include "lock/check_gate.h"

namespace forms::x11 {

class FormWindow;

struct Offset {
    int x = 0, y = 0;
};

class X11Backend : public Backend, private LockHost {
public:
    // Takes the display FLTK is to use (already open).
    explicit X11Backend(Display* display);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    // The engine whose events this backend reports (the Program's).
    void attach(Engine& engine) { engine_ = &engine; }
    // A cover put up before the backend existed (it stays its owner's); taken down at the
    // first sync (see EarlyCover).
    void adoptEarlyCover(EarlyCover* cover) { earlyCover_ = cover; }
    Engine& engine() const { return *engine_; }

    Size screenPixels() override;
    // 1440 over the screen's dots per inch (15 at 96; see screen_dpi.h).
    double twipsPerPixel() override;
    Size frameExtra(BorderStyle style) override;
    std::uintptr_t createWindow(Form& form) override;
    void destroyWindow(Form& form) override;
    void formChanged(Form& form, FormProp what) override;
    void controlChanged(Control& control, Prop what) override;
    void activated(Form& form) override;
    void focusChanged(Form& form, Control* control) override;
    void messageBox(const std::string& title, const std::string& text) override;
    Menu* popupMenu(Form& form, Menu& menu) override;
    std::int64_t nowMs() override;
    void timersChanged() override;
    user32::User32& user32() override { return desktop_; }
    void programEnded() override { ended_ = true; }
    void endingByFault() override;
    bool leavingLock() override;

    // Runs until the program ends; then gives the desktop back.
    void run();
    bool ended() const { return ended_; }
    // Puts the gathered changes on screen.
    void sync();
    // Closes an open popup menu (the program is ending under it).
    void dismissMenus();

    // For the form windows.
    const Atoms& atoms() const { return atoms_; }
    Rect firstMonitor() const;   // the primary monitor: where Screen.Width and Screen.Height come from
    Offset clientOffset(BorderStyle style) const;
    bool mirroring() const { return mirroring_ > 0; }
    // While it lives, the widgets' changes are the runtime's own being copied, not the user's.
    [[nodiscard]] ScopedCount mirroringNow() { return ScopedCount(mirroring_); }

    X11Desktop& desktop() { return desktop_; }
    LockDefence& defence() { return defence_; }
    // Run first thing in every sync, before the handlers' changes are put on screen (where a
    // lock the desktop cannot hold is refused).
    std::function<void()> beforeSync;
    // Run once, at the end of the first sync after which the lock holds: a lock screen shown,
    // keyboard and pointer held on it, and the guard (where one runs) told of the lock.
    std::function<void()> lockHeld;

    // A lock screen's button pressed (clicked, or Enter on it): its check of the password runs
    // now or, after several wrong ones in a row, once the throttle's wait is over. A press while
    // one waits joins it.
    void pressLockButton(Control& button, bool byEnter);
    // The guard handed keyboard and pointer back: the focus is given again, so the toolkit sees
    // it arrive with the keyboard ours.
    void retakeInput();
    // The parent of every lock window (see LockDefence).
    Window lockLayerParent() { return defence_.lockLayerParent(); }

private:
    // What the lock's defence asks of the windows.
    std::vector<Window> lockWindows() const override;
    Window focusTarget() const override;
    bool ownsXid(Window xid) const override;
    StackOrder stackOrder() const override;
    bool isLockScreen(Window xid) const override;
    bool restoreLockScreens() override;

    FormWindow* windowOf(const Form& form) const;
    FormWindow* windowOfHandle(user32::Hwnd handle) const;
    FormWindow* windowOfXid(Window xid) const;
    // Where a key reported to a window not of ours goes while a lock screen is up (none else).
    FormWindow* lockKeyTarget(Window xid) const;
    // The active form's window if it shows, else the lock screen; none while no lock screen is up.
    FormWindow* lockFocusWindow() const;
    FormWindow* shownLockScreen() const;
    void loopOnce();
    void giveBackDesktop();
    // Whether any window was shown or hidden.
    bool showAndHide();
    void bringForward();
    bool ourWindowsInFront();
    void takeDownEarlyCover();
    // Returns whether the focus was given to the password box (the keyboard came back).
    bool showKeyboardAway(bool away);
    // The lock screens go to the primary monitor again (it moved or changed size).
    void layOutLockScreens();
    static int systemHandler(void* event, void* data);
    bool onMonitorEvent(const XEvent& event);
    void onRootEvent(const XEvent& event);
    void onFormWindowEvent(const XEvent& event);
    void onTimer();
    void runLockCheck(Control& button, bool byEnter);
    void onLockCheckDue();

    Display* display_;
    Atoms atoms_;
    // The defence before the desktop: the desktop takes the keyboard through its grabs.
    LockDefence defence_;
    X11Desktop desktop_;
    Monitors monitors_;
    Engine* engine_ = nullptr;
    bool ended_ = false;
    bool leftToGuard_ = false;
    bool wmRunning_ = false;
    bool keyboardAway_ = false;
    int mirroring_ = 0;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    DueTimer timer_{[this] { onTimer(); }};
    EarlyCover* earlyCover_ = nullptr;
    // A loop woken by an fd, unlike one woken by a toolkit timeout, looks at whether the
    // program ended before it waits again: a delayed check may end it.
    struct CheckDue final : lock::CheckTimer {
        explicit CheckDue(X11Backend& owner) : backend(owner) {}
        void armAt(std::int64_t dueMs) override { timer.armAt(backend.epoch_ + std::chrono::milliseconds(dueMs)); }
        void disarm() override { timer.disarm(); }
        X11Backend& backend;
        DueTimer timer{[this] { backend.onLockCheckDue(); }};
    };
    struct LockPress {
        Control* button = nullptr;
        bool byEnter = false;
    };
    CheckDue checkDue_{*this};
    lock::CheckGate<LockPress> checkGate_{checkDue_};

    std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
    std::map<user32::Hwnd, FormWindow*> handles_;  // the user32 layer's handles of the windows above
    std::vector<std::unique_ptr<FormWindow>> retired_;   // destroyed forms, taken down at the next sync
    Form* toActivate_ = nullptr;
    bool focusDirty_ = false;
    Window ownFocusRequest_ = 0;
    std::chrono::steady_clock::time_point ownFocusAt_{};
};

}  // namespace forms::x11
