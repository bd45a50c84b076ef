#include "forms/x11/lock/lock_defence.h"

#include <FL/Fl.H>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "forms/x11/desktop/x11_desktop.h"
#include "lock/wipe_text.h"

namespace forms::x11 {
namespace {
// A raise the rate limit held back on a topmost window is tried again after this long.
constexpr auto kRaiseRetry = std::chrono::milliseconds(250);
// A lock window's held-back raise is tried again this soon.
constexpr auto kLockRaiseRetry = std::chrono::milliseconds(20);
constexpr int kMaxRaisesPerSecond = 20;
constexpr int kMaxLockRaisesPerSecond = 2000;
// What the lock layers tell: a lock window (ours, the guard's or anyone's) mapped, moved,
// restacked or unmapped, and the overlay window itself unmapped.
constexpr long kLayerMask = SubstructureNotifyMask | StructureNotifyMask;
constexpr long kRootMask = SubstructureNotifyMask | StructureNotifyMask;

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
}  // namespace

LockDefence::LockDefence(Display* display, LockHost& host, X11Desktop& desktop, std::function<void()> settle)
    : display_(display),
      host_(host),
      desktop_(desktop),
      grabs_(display),
      stacking_(display, kMaxRaisesPerSecond),
      lockStacking_(display, kMaxLockRaisesPerSecond),
      intruders_(display),
      compositorWatch_(display),
      keyboardWatch_(display),
      keyDelivery_(display),
      settle_(std::move(settle)) {
    int error = 0;
    if (!XRRQueryExtension(display_, &randrEvent_, &error)) randrEvent_ = -1;
}

LockDefence::~LockDefence() {
    Fl::remove_timeout(&LockDefence::onRetry, this);
    releaseLockLayers();
}

void LockDefence::stop() {
    stopped_ = true;
    Fl::remove_timeout(&LockDefence::onRetry, this);
    retryAt_.reset();
}

// --- the guard

void LockDefence::linkGuard(int socket, pid_t pid, bool toldLock,
                            std::function<std::optional<LockFields>()> lockFields, std::function<void()> handedBack) {
    guard_.emplace(display_, grabs_, socket, pid, toldLock);
    lockFields_ = std::move(lockFields);
    guard_->onReleased = std::move(handedBack);
    guard_->onGuardId = [this](std::uint32_t id) { intruders_.trust(id); };
    guard_->onReplaced = [this] { tellGuard(); };
    if (guard_->running()) guard_->readWaiting();
}

void LockDefence::tellGuard() {
    if (!guard_) return;
    std::optional<LockFields> fields = lockFields_();
    if (!fields) return guard_->follow(std::nullopt);
    std::optional<LockState> state = LockState{std::move(*fields), host_.lockWindows(), lockLayerNow()};
    guard_->follow(state);
    // Asked at every settle: no copy of the password is left behind in freed memory.
    lock::wipeText(state->lock.password);
    lock::wipeText(state->lock.marquee);
    lock::wipeText(fields->password);
    lock::wipeText(fields->marquee);
}

void LockDefence::programEnding(bool byFault) {
    if (guard_ && !byFault) guard_->endingOrdinarily();
}

// --- keyboard and pointer

// The grabs follow the program's state: while a lock screen is up they are held, on the root
// window (which never goes away, so no lock window replaced or unmapped ends them), whatever
// the focus or the window manager does; when none is, the pointer is let go and the keyboard
// is held only as the desktop layer's rule for our windows in front says.
void LockDefence::holdInput(bool lockUp, bool earlyCoverUp) {
    if (!lockUp) {
        grabs_.releasePointer();
        if (!earlyCoverUp) releaseLockLayers();
    } else {
        coverOtherScreens();
        // Clicks reach no other client's window while a lock screen is up.
        grabs_.takePointer(DefaultRootWindow(display_), true, regrab_);
        retakeFocus();
    }
    desktop_.holdKeyboard(regrab_ && lockUp);
    regrab_ = false;
    // Without a grab of its own (protection off) the lock asks whether another client's takes
    // the keys from its focused window.
    if (lockUp && !grabs_.keyboard().wanted()) keyboardWatch_.probeIfDue();
    else keyboardWatch_.forget();
    keyDelivery_.watch(lockUp);
    grabs_.report(lockUp);
}

bool LockDefence::onFocusEvent(const XEvent& e) {
    if (keyboardWatch_.ownProbe(e)) return true;
    if (KeyboardWatch::aboutGrab(e)) {
        // Ours broken (a grab is taken anew at once; one by the same client replaces it), or
        // another client's begun or ended.
        regrab_ = true;
        keyboardWatch_.lookSoon();
    }
    focusCheck_ = true;
    return false;
}

bool LockDefence::keyboardAway(bool lockUp) const {
    if (!lockUp || (guard_ && guard_->handOverDue())) return false;
    return grabs_.keyboard().refused() || keyboardWatch_.othersGrab() || keyDelivery_.missed();
}

// The keyboard stays with our windows: the focus is taken back from anyone who took it. Only
// asked after something may have moved it; a lock left alone asks nothing.
void LockDefence::retakeFocus() {
    if (!focusCheck_) return;
    focusCheck_ = false;
    focusRetryAt_.reset();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (host_.ownsXid(focus)) return;
    if (focusBackoff_.attempt(std::chrono::steady_clock::now()))
        XSetInputFocus(display_, host_.focusTarget(), RevertToParent, CurrentTime);
    else
        focusRetryAt_ = focusBackoff_.nextAt();
}

// A grab refused because another client holds the pointer or the keyboard.
bool LockDefence::grabPending(bool lockUp) const {
    return (lockUp && !grabs_.pointer().held()) || grabs_.keyboard().refused() || (lockUp && keyboardWatch_.othersGrab());
}

// What no event tells wakes the loop: a refused grab (tried 20 ms on, then less and less
// often, up to twice a second; the other client letting go usually comes as an event first), a
// raise the rate limit held back, the focus held back from a client that keeps taking it.
// Everything else arrives as an event (a window mapped or restacked over ours, the focus
// leaving ours), so a lock that holds what it needs sleeps until something happens.
void LockDefence::scheduleRetry(bool lockUp) {
    using Clock = std::chrono::steady_clock;
    if (stopped_) return;
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> due;
    auto soonest = [&due](Clock::time_point at) {
        if (!due || at < *due) due = at;
    };
    // Every settle tries a refused grab again; this wakes the loop for the next try.
    if (grabPending(lockUp)) {
        grabBackoff_.attempt(now);
        soonest(grabBackoff_.nextAt());
    } else {
        grabBackoff_.reset();
    }
    if (lockStacking_.deferred()) soonest(now + kLockRaiseRetry);
    if (focusRetryAt_ && lockUp) soonest(*focusRetryAt_);
    if (!due && stacking_.deferred()) soonest(now + kRaiseRetry);
    if (!due || (retryAt_ && *retryAt_ <= *due)) return;
    Fl::remove_timeout(&LockDefence::onRetry, this);
    const std::chrono::duration<double> wait = *due - now;
    Fl::add_timeout(std::max(wait.count(), 0.0), &LockDefence::onRetry, this);
    retryAt_ = *due;
}

void LockDefence::onRetry(void* data) {
    auto* self = static_cast<LockDefence*>(data);
    self->retryAt_.reset();
    if (self->stacking_.deferred() || self->lockStacking_.deferred()) self->stackDue_ = true;
    if (self->keyboardWatch_.othersGrab()) self->keyboardWatch_.lookSoon();
    self->focusCheck_ = true;
    self->settle_();
}

// --- the lock layers

Window LockDefence::lockLayerParent() {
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

Window LockDefence::lockLayerNow() const {
    const auto s = static_cast<std::size_t>(DefaultScreen(display_));
    return s < screenLocks_.size() ? screenLocks_[s].layer.parent : 0;
}

// Every screen but the default one gets a plain cover while a lock is up, and with the
// overlay every screen a backstop below it.
void LockDefence::coverOtherScreens() {
    lockLayerParent();
    for (std::size_t s = 0; s < screenLocks_.size(); ++s) {
        ScreenLock& lock = screenLocks_[s];
        const int screen = static_cast<int>(s);
        if (lock.layer.overlay && !lock.backstop) {
            lock.backstop = makeCoverWindow(display_, screen, RootWindow(display_, screen),
                                            BlackPixel(display_, screen), 0);
            // Named, so that anyone looking at the screen's windows can tell it from a leftover.
            char name[] = "Backstop";
            char program[] = "Karvelo98";
            XClassHint hint{name, program};
            XSetClassHint(display_, lock.backstop, &hint);
            XMapRaised(display_, lock.backstop);
            stackDue_ = true;
        }
        if (lock.cover || screen == DefaultScreen(display_)) continue;
        // What happens to it comes as events of its parent, the layer.
        lock.cover = makeCoverWindow(display_, screen, lock.layer.parent, BlackPixel(display_, screen),
                                     SubstructureNotifyMask);
        XMapRaised(display_, lock.cover);
        stackDue_ = true;
    }
}

void LockDefence::releaseLockLayers() {
    for (std::size_t s = 0; s < screenLocks_.size(); ++s) {
        ScreenLock& lock = screenLocks_[s];
        const int screen = static_cast<int>(s);
        if (lock.cover) XDestroyWindow(display_, lock.cover);
        if (lock.backstop) XDestroyWindow(display_, lock.backstop);
        if (lock.layer.overlay) {
            XSelectInput(display_, lock.layer.parent, 0);
            compositorWatch_.unwatch(screen, lock.layer.parent);
        }
        if (screen != DefaultScreen(display_)) XSelectInput(display_, RootWindow(display_, screen), 0);
        releaseLockLayer(display_, screen, lock.layer);
    }
    screenLocks_.clear();
}

Extent LockDefence::rootExtentOf(int screen) const {
    const auto s = static_cast<std::size_t>(screen);
    return s < screenLocks_.size() ? screenLocks_[s].root : rootExtent(display_, screen);
}

// The root of a screen changed size: every cover on it follows.
void LockDefence::rootResized(int screen, Extent extent) {
    const auto s = static_cast<std::size_t>(screen);
    if (s >= screenLocks_.size()) return;
    ScreenLock& lock = screenLocks_[s];
    if (lock.root.width == extent.width && lock.root.height == extent.height) return;
    lock.root = extent;
    fitCoverWindow(display_, lock.cover, extent);
    fitCoverWindow(display_, lock.backstop, extent);
    if (screen == DefaultScreen(display_))
        for (Window w : host_.lockWindows()) fitCoverWindow(display_, w, extent);
    XFlush(display_);
}

// A compositor came to a screen whose overlay holds the lock: the lock goes to the root.
void LockDefence::leaveOverlay(int screen) {
    const auto s = static_cast<std::size_t>(screen);
    if (s >= screenLocks_.size() || !screenLocks_[s].layer.overlay) return;
    ScreenLock& lock = screenLocks_[s];
    const Window root = RootWindow(display_, screen);
    // Moved while mapped, each stays mapped; the backstop below them is no longer needed, as
    // the lock windows themselves are now the root's topmost.
    if (screen == DefaultScreen(display_))
        for (Window w : host_.lockWindows()) {
            XReparentWindow(display_, w, root, 0, 0);
            XRaiseWindow(display_, w);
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
    stackDue_ = true;
    XFlush(display_);
}

bool LockDefence::isLayerParent(Window xid) const {
    for (const ScreenLock& lock : screenLocks_)
        if (lock.layer.overlay && lock.layer.parent == xid) return true;
    return false;
}

bool LockDefence::isScreenCover(Window xid) const {
    for (const ScreenLock& lock : screenLocks_)
        if ((lock.cover && lock.cover == xid) || (lock.backstop && lock.backstop == xid)) return true;
    return false;
}

bool LockDefence::isOurLockWindow(Window xid) const {
    if (isScreenCover(xid)) return true;
    const std::vector<Window> lock = host_.lockWindows();
    return std::find(lock.begin(), lock.end(), xid) != lock.end();
}

// Another client unmapped, moved or resized a lock window, or unmapped a lock layer: each is
// put back as it was made, and the grabs are taken anew (an unmap may have cost the focus).
// Asked only after such an event; a lock left alone asks nothing.
bool LockDefence::defend() {
    if (!defendDue_) return false;
    defendDue_ = false;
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
    if (host_.restoreLockScreens()) restored = true;
    if (restored) {
        regrab_ = true;
        focusCheck_ = true;
        stackDue_ = true;
    }
    return restored;
}

// --- stacking

void LockDefence::restackIfDue() {
    if (stackDue_) restack(false);
}

// lockOnly: only the lock windows, in their layer (answering an event about the layer).
void LockDefence::restack(bool lockOnly) {
    if (!lockOnly) stackDue_ = false;
    StackOrder order = host_.stackOrder();
    std::vector<Window>& keepAbove = order.keepAbove;
    std::vector<Window>& ours = order.ours;
    const std::vector<Window> lock = host_.lockWindows();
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
        keepAbove.insert(keepAbove.end(), order.transients.begin(), order.transients.end());
        lockStacking_.restack(root, keepAbove, ours);
    } else {
        if (!keepAbove.empty()) keepAbove.insert(keepAbove.end(), order.transients.begin(), order.transients.end());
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

// --- events

bool LockDefence::onEvent(const XEvent& e) {
    // Judged only while the keyboard is the lock's by every other sign: a key typed meanwhile
    // goes to the other client, which the warning says already. What was judged before stands
    // but while the guard holds the keyboard or the lock's own grab is refused: once the lock
    // has it again, the keys are its own.
    const bool forget = (guard_ && guard_->handOverDue()) || grabs_.keyboard().refused();
    if (keyDelivery_.onEvent(e, !forget && !keyboardWatch_.othersGrab(), forget)) return true;
    if (const int screen = compositorWatch_.cameTo(e); screen >= 0) {
        leaveOverlay(screen);
        return true;
    }
    // Not the toolkit's: it would take the event for one about its own window.
    if (cutOffIntruderInside(e)) return true;
    // A root grew or shrank: the covers on its screen follow before anything else is read,
    // on whichever of the two the server sends comes first (a compositor paints the new area
    // as soon as it hears of it). The screen change is the monitors' too.
    if (randrEvent_ >= 0 && e.type == randrEvent_ + RRScreenChangeNotify) {
        const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(e);
        // Its size is the screen's before rotation; the root's is turned with it.
        const bool turned = (change.rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
        const auto width = static_cast<unsigned>(turned ? change.height : change.width);
        const auto height = static_cast<unsigned>(turned ? change.width : change.height);
        for (int s = 0; s < ScreenCount(display_); ++s)
            if (change.root == RootWindow(display_, s)) rootResized(s, {width, height});
        return false;
    }
    if (e.type == ConfigureNotify)
        for (int s = 0; s < ScreenCount(display_); ++s)
            if (e.xconfigure.window == RootWindow(display_, s))
                rootResized(s, {static_cast<unsigned>(e.xconfigure.width), static_cast<unsigned>(e.xconfigure.height)});
    if (isLayerParent(e.xany.window)) {
        onLayerEvent(e);
        return true;
    }
    return false;
}

void LockDefence::onRootEvent(const XEvent& e) {
    // Without Composite the lock windows are the root's children.
    if (!screenLocks_.empty() && !screenLocks_.front().layer.overlay) onLayerEvent(e);
}

// Another client's window made, mapped or moved into a lock window or a lock screen's own
// window (each listens to its children): there is no reason for one there but to show
// through the lock, and its client is cut off at once.
bool LockDefence::cutOffIntruderInside(const XEvent& e) {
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
    if (!isOurLockWindow(parent) && !host_.isLockScreen(parent)) return false;
    return intruders_.appearedInside(subject);
}

// Answered at once, in the event handler: each moment another client's window spends above a
// lock window, or the layer spends unmapped, the desktop may show.
void LockDefence::onLayerEvent(const XEvent& e) {
    const Window subject = subjectOf(e);
    if (isLayerParent(subject)) {
        // The overlay itself, unmapped by another client: every lock window went with it.
        if (e.type == UnmapNotify) {
            XMapWindow(display_, subject);
            XFlush(display_);
            defendDue_ = true;
        }
        return;
    }
    if (isOurLockWindow(subject)) {
        if (e.type == UnmapNotify ||
            (e.type == ConfigureNotify &&
             !coverInPlace(e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height,
                           rootExtentOf(DefaultScreen(display_)))))
            defendDue_ = true;
        // Lowered? (Our own raises come here too, and find nothing to do.)
        if (e.type == ConfigureNotify || e.type == CirculateNotify) restack(true);
        return;
    }
    // Another client's window mapped or restacked in the layer: ours go back on top of it.
    if (e.type == MapNotify || e.type == ConfigureNotify || e.type == CirculateNotify) restack(true);
}

}  // namespace forms::x11
