#pragma once
// The lock's defence, while a lock screen is up: keyboard and pointer held, the lock windows in
// their layer above every other window and every other screen covered, what another client
// does to any of it undone (or that client cut off), what could not be done tried again later,
// and the guard told of each lock. Of the windows it defends it asks only what LockHost says.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lock/lock_text.h"
#include "forms/x11/lock/compositor_watch.h"
#include "forms/x11/lock/guard_link.h"
#include "forms/x11/lock/intruders.h"
#include "forms/x11/lock/key_delivery.h"
#include "forms/x11/lock/keyboard_watch.h"
#include "forms/x11/lock/stacking.h"
#include "forms/x11/lock/retry_backoff.h"
#include "forms/x11/shared/cover_window.h"
#include "forms/x11/shared/grabs.h"
#include "forms/x11/shared/lock_layer.h"
#include "forms/x11/shared/xlib.h"

namespace forms::x11 {

class X11Desktop;

// Every window of the program's that the stacking looks at.
struct StackOrder {
    std::vector<Window> keepAbove;   // topmost windows that are not lock screens, bottom to top
    std::vector<Window> ours;        // every window of ours
    std::vector<Window> transients;  // ours that are no form's (message boxes, menus)
};

// What the defence asks of the windows it defends (the backend's).
class LockHost {
public:
    // The lock screens' lock windows now up, bottom to top.
    virtual std::vector<Window> lockWindows() const = 0;
    // Where the keyboard belongs while a lock screen is up (the active form's window, else the
    // lock screen's); 0 while none is up.
    virtual Window focusTarget() const = 0;
    // Whether an X id is a window of this program's (message boxes and menus too).
    virtual bool ownsXid(Window xid) const = 0;
    virtual StackOrder stackOrder() const = 0;
    // A lock screen's own window (inside its lock window).
    virtual bool isLockScreen(Window xid) const = 0;
    // Puts the lock screens back as they were made; returns whether anything had to be.
    virtual bool restoreLockScreens() = 0;

protected:
    ~LockHost() = default;
};

// The lock as the guard is to know it (its windows and layer are the defence's to add).
using LockFields = lock::LockText;

class LockDefence {
public:
    // settle: the backend's sync, which the retry timer runs.
    LockDefence(Display* display, LockHost& host, X11Desktop& desktop, std::function<void()> settle);
    ~LockDefence();
    LockDefence(const LockDefence&) = delete;
    LockDefence& operator=(const LockDefence&) = delete;

    InputGrabs& grabs() { return grabs_; }

    // The guard: the lock it is told at each settle is lockFields' (none: no lock is up);
    // handedBack runs when the guard has handed keyboard and pointer back to the program.
    void linkGuard(int socket, pid_t pid, bool toldLock, std::function<std::optional<LockFields>()> lockFields,
                   std::function<void()> handedBack);
    // Tells the guard the lock now, if it changed.
    void tellGuard();
    // Whether the guard knows a lock is up, and so brings it back if the program dies.
    bool guardKnowsLock() const { return guard_ && guard_->knowsLock(); }
    bool guardRunning() const { return guard_ && guard_->running(); }
    // The program ends: ordinarily, the guard ends with it; by a fault, it stays to bring the
    // lock back.
    void programEnding(bool byFault);

    // The parent of every lock window (the default screen's lock layer), taken when the first
    // lock window is made and held while any is up.
    Window lockLayerParent();
    Window lockLayerNow() const;

    // One settle, after the handlers' windows are shown and hidden. defend() returns whether
    // anything another client did had to be undone. `lockUp`: a lock screen is up.
    bool defend();
    void holdInput(bool lockUp, bool earlyCoverUp);
    void restackIfDue();
    // The next try of what was refused or held back, on a timer that syncs the backend.
    void scheduleRetry(bool lockUp);
    // Something of ours moved in the stack, or another client's window came: restack at the
    // next settle. The focus may have left us: look at the next settle.
    void restackSoon() { stackDue_ = true; }
    void checkFocusSoon() { focusCheck_ = true; }
    // A lock screen's window may have been unmapped, moved or resized by another client, or
    // the monitors changed under it: looked at in the next settle.
    void defendSoon() { defendDue_ = true; }
    // The windows shown changed: stacking and focus are looked at again.
    void windowsChanged() {
        stackDue_ = true;
        focusCheck_ = true;
    }

    // Events: true when the event was the defence's alone.
    bool onEvent(const XEvent& event);
    // A focus event on the root or on one of our windows: one that tells of a keyboard grab
    // beginning or ending makes the next settle take the grabs anew (the server may have broken
    // ours) or ask whose the keyboard is. True when it is the lock's own probe's, nobody's
    // business but the defence's.
    bool onFocusEvent(const XEvent& event);
    // With a lock screen up: what is typed does not reach the lock, as another client holds the
    // keyboard (refused the lock's grab, took it after the server broke the lock's, or holds
    // one of its own while the lock holds none), or the last key typed went elsewhere (a slave
    // keyboard grabbed through XInput2, a passive grab). A lock screen then asks for no password.
    bool keyboardAway(bool lockUp) const;
    // An event about the root: the lock windows are its children without Composite.
    void onRootEvent(const XEvent& event);

    void releaseLockLayers();
    // The lock is over for good (the program ends): nothing is tried again.
    void stop();

private:
    struct ScreenLock {
        LockLayer layer;
        // On every screen but the default one, a plain cover in the layer (the lock screens
        // cover the default one).
        Window cover = 0;
        // Under the overlay, at the top of the root's own children: what shows in the moment
        // another client has unmapped the overlay and the lock has not yet mapped it again.
        Window backstop = 0;
        // The root's size as last heard of: what the covers on this screen are made to.
        Extent root;
    };

    void coverOtherScreens();
    void restack(bool lockOnly);
    void onLayerEvent(const XEvent& event);
    bool cutOffIntruderInside(const XEvent& event);
    bool isOurLockWindow(Window xid) const;
    bool isLayerParent(Window xid) const;
    bool isScreenCover(Window xid) const;
    void rootResized(int screen, Extent extent);
    Extent rootExtentOf(int screen) const;
    void leaveOverlay(int screen);
    void retakeFocus();
    bool grabPending(bool lockUp) const;
    static void onRetry(void* data);

    Display* display_;
    LockHost& host_;
    X11Desktop& desktop_;
    InputGrabs grabs_;
    Stacking stacking_;
    Stacking lockStacking_;
    Intruders intruders_;
    CompositorWatch compositorWatch_;
    KeyboardWatch keyboardWatch_;
    KeyDelivery keyDelivery_;
    int randrEvent_ = -1;  // RandR's first event number; -1: the server has no RandR
    std::vector<ScreenLock> screenLocks_;
    std::optional<GuardLink> guard_;
    std::function<std::optional<LockFields>()> lockFields_;
    std::function<void()> settle_;
    bool stopped_ = false;

    bool stackDue_ = false;
    // Another client may have unmapped, moved or resized a lock window or a layer.
    bool defendDue_ = false;
    // Both grabs are taken anew at the next settle (after a lock window was put back).
    bool regrab_ = false;
    // Whether the focus may have gone to another client since it was last looked at.
    bool focusCheck_ = true;
    // Taking the focus back from a client that keeps taking it, and a grab another client
    // keeps, are tried less and less often: a lock that cannot have them costs next to nothing
    // (the keys come to it through the grab all the same).
    RetryBackoff focusBackoff_{std::chrono::milliseconds(20), std::chrono::seconds(1), std::chrono::seconds(3)};
    RetryBackoff grabBackoff_{std::chrono::milliseconds(20), std::chrono::milliseconds(500), std::chrono::seconds(3)};
    std::optional<std::chrono::steady_clock::time_point> focusRetryAt_;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
};

}  // namespace forms::x11
