#pragma once
// The x11 backend: the runtime's forms as FLTK windows, the user32 layer over Xlib, timers on
// real time. Changes of which windows show, which is in front and which holds the keyboard are
// gathered while a handler runs and put on screen together when it has finished, so a lock
// screen that is replaced within one event never leaves the desktop uncovered.
#include "forms/x11/fltk_x.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "forms/backend.h"
#include "forms/check_throttle.h"
#include "forms/engine.h"
#include "forms/x11/atoms.h"
#include "forms/x11/due_timer.h"
#include "forms/x11/launch/early_cover.h"
#include "forms/x11/lock/intruders.h"
#include "forms/x11/shared/lock_layer.h"
#include "forms/x11/lock/monitors.h"
#include "forms/x11/lock/compositor_watch.h"
#include "forms/x11/shared/cover_window.h"
#include "forms/x11/retry_backoff.h"
#include "forms/x11/lock/stacking.h"
#include "forms/x11/x11_desktop.h"

namespace forms::x11 {

class FormWindow;

struct Offset {
    int x = 0, y = 0;
};

class X11Backend : public Backend {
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
    // While one lives, the widgets' changes are the runtime's own being copied, not the user's.
    class Mirroring {
    public:
        explicit Mirroring(X11Backend& backend) : backend_(backend) { ++backend_.mirroring_; }
        ~Mirroring() { --backend_.mirroring_; }
        Mirroring(const Mirroring&) = delete;
        Mirroring& operator=(const Mirroring&) = delete;

    private:
        X11Backend& backend_;
    };

    X11Desktop& desktop() { return desktop_; }
    // Run first thing in every sync, before the handlers' changes are put on screen (where a
    // lock the desktop cannot hold is refused).
    std::function<void()> beforeSync;

    // A lock screen's button pressed (clicked, or Enter on it): its check of the password runs
    // now or, after several wrong ones in a row, once the throttle's wait is over. A press while
    // one waits joins it.
    void pressLockButton(Control& button, bool byEnter);

    // For the lock guard: a hook run after every sync (the lock state may have changed) and one
    // run when the program has ended, before the desktop is given back; and taking keyboard and
    // pointer at once when the guard let go.
    std::function<void()> afterSync;
    std::function<void()> beforeGiveBack;
    // Whether the guard knows a lock is up, and so brings it back if the program dies.
    std::function<bool()> guardKnowsLock;
    void retakeInput();
    // The lock layer of the default screen, taken when the first lock window is made and held
    // while any is up: the parent of every lock window.
    Window lockLayerParent();
    // The parent the lock windows have now (0 while no lock layer is held).
    Window lockLayerNow() const;
    // The lock windows now up, bottom to top (what the guard's cover keeps directly below).
    std::vector<Window> lockWindows() const;
    // An id made by the guard's X connection: its windows are the lock's own, never another
    // program's put over the lock.
    void trustGuard(XID anyIdOfGuard) { intruders_.trust(anyIdOfGuard); }

private:
    FormWindow* windowOf(const Form& form) const;
    FormWindow* windowOfHandle(user32::Hwnd handle) const;
    FormWindow* windowOfXid(Window xid) const;
    bool ownsXid(Window xid) const;
    // Where a key reported to a window not of ours goes while a lock screen is up (none else).
    FormWindow* lockKeyTarget(Window xid) const;
    FormWindow* shownCover() const;
    void loopOnce();
    void giveBackDesktop();
    // Whether any window was shown or hidden.
    bool showAndHide();
    void bringForward();
    void holdLock();
    bool ourWindowsInFront();
    // lockOnly: only the lock windows, in their layer (answering an event about the layer).
    void restack(bool lockOnly = false);
    void onLayerEvent(const XEvent& event);
    bool isOurLockWindow(Window xid) const;
    bool cutOffIntruderInside(const XEvent& event);
    void takeDownEarlyCover();
    void grabPointer();
    void reportGrabs(bool lockUp);
    void coverOtherScreens();
    void releaseLockLayers();
    // The root of a screen changed size: every cover on it follows.
    void rootResized(int screen, Extent extent);
    Extent rootExtentOf(int screen) const;
    // A compositor came to a screen whose overlay holds the lock: the lock goes to the root.
    void leaveOverlay(int screen);
    void defend();
    bool isLayerParent(Window xid) const;
    bool isScreenCover(Window xid) const;
    bool grabPending() const;
    void scheduleGuard();
    void onXEvent(const XEvent& event);
    static int systemHandler(void* event, void* data);
    void onTimer();
    void runLockCheck(Control& button, bool byEnter);
    void onLockCheckDue();
    static void onGuard(void* data);

    Display* display_;
    Atoms atoms_;
    X11Desktop desktop_;
    Monitors monitors_;
    Stacking stacking_;
    Stacking lockStacking_;
    Intruders intruders_;
    CompositorWatch compositorWatch_;
    // Per screen, while a lock is up: the lock layer, and on every screen but the default one a
    // plain cover in it (the lock screens cover the default one).
    struct ScreenLock {
        LockLayer layer;
        Window cover = 0;
        // Under the overlay, at the top of the root's own children: what shows in the moment
        // another client has unmapped the overlay and the lock has not yet mapped it again.
        Window backstop = 0;
        // The root's size as last heard of: what the covers on this screen are made to.
        Extent root;
    };
    std::vector<ScreenLock> screenLocks_;
    Engine* engine_ = nullptr;
    bool ended_ = false;
    bool leftToGuard_ = false;
    bool wmRunning_ = false;
    int mirroring_ = 0;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    DueTimer timer_{[this] { onTimer(); }};
    EarlyCover* earlyCover_ = nullptr;
    CheckThrottle throttle_;
    // A loop woken by an fd, unlike one woken by a toolkit timeout, looks at whether the
    // program ended before it waits again: a delayed check may end it.
    DueTimer checkTimer_{[this] { onLockCheckDue(); }};
    Control* pendingCheck_ = nullptr;
    bool pendingByEnter_ = false;

    std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
    std::map<user32::Hwnd, FormWindow*> handles_;  // the user32 layer's handles of the windows above
    std::vector<std::unique_ptr<FormWindow>> retired_;   // destroyed forms, taken down at the next sync
    Form* toActivate_ = nullptr;
    bool focusDirty_ = false;
    bool stackDirty_ = false;
    bool guardScheduled_ = false;
    bool pointerHeld_ = false;
    bool pointerRefused_ = false;
    // Whether a refused grab was reported on stderr (and its taking is still to be reported).
    bool keyboardReported_ = false;
    bool pointerReported_ = false;
    // Another client may have unmapped, moved or resized a lock window or a layer.
    bool defendCheck_ = false;
    // Both grabs are taken anew at the next sync (after a lock window was put back).
    bool regrab_ = false;
    // Whether the focus may have gone to another client since it was last looked at.
    bool focusCheck_ = true;
    Window ownFocusRequest_ = 0;
    std::chrono::steady_clock::time_point ownFocusAt_{};
    // Taking the focus back from a client that keeps taking it, and a grab another client
    // keeps, are tried less and less often: a lock that cannot have them costs next to nothing
    // (the keys come to it through the grab all the same).
    RetryBackoff focusBackoff_{std::chrono::milliseconds(20), std::chrono::seconds(1), std::chrono::seconds(3)};
    RetryBackoff grabBackoff_{std::chrono::milliseconds(20), std::chrono::milliseconds(500), std::chrono::seconds(3)};
    bool focusRetryDue_ = false;
    std::chrono::steady_clock::time_point guardDueAt_{};
};

}  // namespace forms::x11
