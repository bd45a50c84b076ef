#include "forms/x11/session/lock_refusal.h"

#include <algorithm>

#include "forms/posix/desktop_lock.h"
#include "forms/x11/x11_backend.h"
#include "lock/lock_screen.h"

namespace forms::x11 {
namespace {
bool isLockScreen(const Form& form) { return lock::isShownLockScreen(form); }
}  // namespace

LockRefusal::LockRefusal(X11Backend& backend, Engine& engine, WaylandSign why, bool noSessionLock)
    : backend_(backend), engine_(engine), why_(why), noSessionLock_(noSessionLock) {}

std::string LockRefusal::boxText(WaylandSign why, bool noSessionLock, bool desktopLocked) {
    return std::string("This desktop cannot be locked by Karvelo 98.\n\n") + "It is a Wayland session (" +
           waylandSignText(why) + ")" + (noSessionLock ? kNoSessionLockText : "") +
           ". Without that, Karvelo 98 is an X program there: it cannot take the keyboard and the pointer "
           "from the other programs or cover their windows, so its lock screen would only look locked.\n\n" +
           (desktopLocked ? forms::posix::kDesktopLockText
                          : "Nothing was locked. Lock this desktop with its own screen locker.");
}

std::vector<Form*> LockRefusal::forms() const {
    std::vector<Form*> out;
    for (const std::string& name : engine_.formNames())
        if (Form* form = engine_.formNamed(name)) out.push_back(form);
    return out;
}

bool LockRefusal::lockWanted() const {
    const std::vector<Form*> all = forms();
    return std::any_of(all.begin(), all.end(), [](const Form* f) { return isLockScreen(*f); });
}

void LockRefusal::beforeSync() {
    if (engine_.ended()) return;
    if (!lockWanted()) {
        remember();
        return;
    }
    putBack();
    // Each lock asked for is handed over, once, before it is said.
    if (!boxDue_) desktopLocked_ = forms::posix::lockWithDesktopsOwnLock() == forms::posix::DesktopLock::Locked;
    sayLockRefused(why_, noSessionLock_, desktopLocked_);
    if (!boxDue_) {
        boxDue_ = true;
        box_.armAt(DueTimer::Clock::now());
    }
}

void LockRefusal::remember() {
    shown_.clear();
    for (Form* form : forms())
        if (form->loaded()) shown_.push_back({form, form->visible(), form->tag()});
    active_ = engine_.active();
}

void LockRefusal::putBack() {
    auto before = [this](const Form* form) {
        return std::find_if(shown_.begin(), shown_.end(), [form](const Shown& s) { return s.form == form; });
    };
    // Hidden first: the lock screens, and whatever else came up with them.
    for (Form* form : forms()) {
        if (!form->loaded() || !form->visible()) continue;
        const auto it = before(form);
        if (it == shown_.end() || !it->visible) engine_.hide(*form);
    }
    for (const Shown& s : shown_) {
        if (!s.form->loaded()) continue;
        if (s.visible) engine_.show(*s.form);
        if (s.form->tag() != s.tag) s.form->setTag(s.tag);
    }
    // The form that was active is again, as the window system would have left it.
    Form* active = active_ && active_->loaded() && active_->visible() ? active_ : nullptr;
    for (const Shown& s : shown_)
        if (!active && s.visible && s.form->loaded()) active = s.form;
    if (active) engine_.userActivate(*active);
    // Whatever the activation's handlers asked for, no lock screen reaches the screen.
    for (Form* form : forms())
        if (isLockScreen(*form)) engine_.hide(*form);
}

void LockRefusal::showBox() {
    box_.disarm();
    if (engine_.ended()) return;
    const std::vector<Form*> all = forms();
    const bool nothingElse =
        std::none_of(all.begin(), all.end(), [](const Form* f) { return f->loaded() && f->visible(); });
    backend_.messageBox(engine_.title(), boxText(why_, noSessionLock_, desktopLocked_));
    boxDue_ = false;
    if (!nothingElse) return;
    // A program that shows nothing would neither lock nor end: it ends, the box once closed
    // (or when a signal ended it while the box was up).
    endedStart_ = true;
    if (!engine_.ended()) engine_.terminate();
}

}  // namespace forms::x11
