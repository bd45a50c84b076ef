/*
 * Runs the forms program. Each user input or timer tick becomes one event through dispatch, which
 * counts nesting in depth_ and routes exceptions and End through guarded. Only when the outermost
 * event returns does it either settle activation or tear everything down. Forms are loaded, shown
 * and destroyed here, while the backend owns the real windows and is told of each change.
 * Activation is queued: show and userActivate set requested_, and settle later picks the form and
 * runs Form_Deactivate and Form_Activate. Ending sets ended_, runs the end hooks once, and keeps
 * the windows up until no event is running.
 */
#include "forms/engine.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "forms/scoped_count.h"
#include "forms/text.h"

namespace forms {
namespace {
// The newest living engine. Each engine keeps the one it replaced and restores it when destroyed,
// so engines are meant to nest and die in reverse order.
Engine* g_current = nullptr;
// Handlers that keep changing the active form back and forth cannot hang the program.
constexpr int kMaxActivationRounds = 100;
// A fault report is one line of a sensible length, whatever the exception said.
constexpr std::size_t kMaxFaultText = 200;

// Rethrows the stored exception only to read its message. The result is made one line by turning
// CR and LF into spaces, and is cut to kMaxFaultText characters plus "...", so a 250-character
// message becomes 203 characters.
std::string describe(std::exception_ptr fault) {
    std::string what;
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an exception of unknown type";
    }
    for (char& c : what)
        if (c == '\n' || c == '\r') c = ' ';
    if (what.size() > kMaxFaultText) what = what.substr(0, kMaxFaultText) + "...";
    return what;
}
}  // namespace

Engine::Engine(Backend& backend) : backend_(backend), previous_(g_current) { g_current = this; }

Engine::~Engine() { g_current = previous_; }

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no forms engine is running");
    return *g_current;
}

bool Engine::hasCurrent() { return g_current != nullptr; }

Form* Engine::formNamed(std::string_view name) {
    const auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second();
}

std::vector<std::string> Engine::formNames() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
}

// Backend pixels times twips per pixel: 1024 pixels at 15 twips each gives 15360 twips.
double Engine::screenWidth() const { return backend_.screenPixels().width * backend_.twipsPerPixel(); }
double Engine::screenHeight() const { return backend_.screenPixels().height * backend_.twipsPerPixel(); }

// --- events

template <class Fn>
void Engine::dispatch(Fn&& fn) {
    // Once ended, no input or timer event runs any handler.
    if (ended_) return;
    {
        const ScopedCount event(depth_);  // one more event running, whichever way it is left
        guarded(fn);
    }
    // Only the outermost event settles or tears down; a nested event leaves that to the event that
    // contains it, so activation handlers never run in the middle of another handler.
    if (depth_ != 0) return;
    // If the program ended during this event, finishEnd skipped teardown because depth_ was
    // nonzero, so it is done here.
    if (ended_) teardown();
    else settle();
}

void Engine::wipeCommandLine() { WipeText(commandLine_); }

void Engine::start(const std::function<void()>& startup) {
    dispatch([&] { startup(); });
}

// --- load, show, hide, close

void Engine::load(Form& form) {
    if (form.loaded() || ended_) return;
    // While the form is Designing, setters called from resetToDesign and design do not reach the
    // backend, because formChanged ignores forms in design.
    form.state_ = Form::State::Designing;
    form.resetToDesign();
    // Centering uses the outer size: a 15360-twip screen, a 4800-twip client and a 120-twip frame
    // give left = (15360 - 4920) / 2 = 5220.
    if (form.startUpPosition_ == StartUpPosition::CenterScreen) {
        const Size frame = backend_.frameExtra(form.borderStyle_);
        form.left_ = (screenWidth() - (form.clientWidth_ + frame.width)) / 2;
        form.top_ = (screenHeight() - (form.clientHeight_ + frame.height)) / 2;
    }
    try {
        form.handle_ = backend_.createWindow(form);
    } catch (...) {
        // A form without a window is not loaded: its Form_Load never runs against nothing.
        form.state_ = Form::State::Unloaded;
        throw;
    }
    // The state must be Loaded before timers are scheduled, since scheduleTimer gives no slot to a
    // timer whose form is not loaded; Form_Load runs last, with the window made and its timers
    // scheduled.
    form.state_ = Form::State::Loaded;
    for (Control* c : form.controls_)
        if (auto* timer = dynamic_cast<Timer*>(c)) scheduleTimer(*timer);
    form.Form_Load();
}

void Engine::show(Form& form) {
    if (!form.loaded()) return;
    if (!form.visible_) {
        form.visible_ = true;
        formChanged(form, FormProp::Visible);
    }
    // Showing does not activate at once: settle picks up requested_ when the outermost event ends,
    // and showing a visible form requests it again.
    requested_ = &form;
}

void Engine::hide(Form& form) {
    if (!form.loaded()) return;
    if (form.visible_) {
        form.visible_ = false;
        formChanged(form, FormProp::Visible);
    }
    // Hiding withdraws a pending request; if the form was active, settle falls back through
    // history_ to another shown form.
    if (requested_ == &form) requested_ = nullptr;
}

void Engine::close(Form& form) {
    // Either handler can veto by setting cancel nonzero, and Form_Unload runs only if
    // Form_QueryUnload let the close through.
    int cancel = 0;
    form.Form_QueryUnload(cancel, UnloadMode::ControlMenu);
    if (cancel != 0) return;
    form.Form_Unload(cancel);
    if (cancel != 0) return;
    destroy(form);
}

void Engine::destroy(Form& form) {
    if (!form.loaded()) return;
    // The form's timers, open popup and pending request are dropped so none points at an unloaded
    // form; active_ and history_ keep it, but active() and settle skip forms not loaded and shown.
    std::erase_if(timers_, [&](const TimerSlot& s) { return &s.timer->parent() == &form; });
    if (openPopup_ && &openPopup_->parent() == &form) openPopup_ = nullptr;
    if (requested_ == &form) requested_ = nullptr;
    backend_.destroyWindow(form);
    form.state_ = Form::State::Unloaded;
    form.visible_ = false;
    form.handle_ = 0;
    form.activeControl_ = nullptr;
    backend_.timersChanged();
}

void Engine::end() {
    if (!ended_) finishEnd();
    // Always throws, even when already ended, so the calling handler unwinds; guarded catches
    // ProgramEnd and its finishEnd returns at once.
    throw ProgramEnd{};
}

void Engine::terminate() {
    // From outside any handler there is no guard above, so finishEnd runs under guarded here.
    guarded([this] { finishEnd(); });
}

bool Engine::terminateLeavingLock() {
    if (ended_) return false;
    try {
        // If the backend fails to leave its lock, the end goes on as an ordinary one with
        // leftLock_ still false.
        leftLock_ = backend_.leavingLock();
    } catch (...) {
    }
    terminate();
    return leftLock_;
}

void Engine::failed(std::exception_ptr fault) noexcept {
    // A fault while the program was already ending does not make that end abnormal.
    const bool ending = ended_;
    const char* consequence = ending ? " while the program was ending" : "; the program ends";
    if (!ending) {
        endedByFault_ = true;
        try {
            backend_.endingByFault();
        } catch (...) {
        }
    }
    // Only what the exception says of itself: no handler puts what the user typed in one.
    try {
        // describe and the report can themselves throw; the fallback line keeps anything from
        // leaving this noexcept function.
        std::string what = describe(fault);
        std::fprintf(stderr, "%s: internal fault (%s)%s\n", programName_.c_str(), what.c_str(), consequence);
        if (!ending) fault_ = std::move(what);
    } catch (...) {
        std::fprintf(stderr, "%s: internal fault%s\n", programName_.c_str(), consequence);
    }
    try {
        finishEnd();
    } catch (...) {
        // The hooks ran (each on its own); what failed was taking the windows down.
        ended_ = true;
        backend_.programEnded();
    }
}

void Engine::finishEnd() {
    if (ended_) return;
    // ended_ is set before the hooks, so a hook that reaches finishEnd again returns at once
    // instead of running the hooks twice.
    ended_ = true;
    // The hooks give the desktop back; nothing they do may stop the end.
    for (auto& hook : atEnd_) {
        try {
            hook();
        } catch (...) {
        }
    }
    // Inside an event the windows stay up until dispatch or settle sees depth_ back at zero and
    // calls teardown.
    if (depth_ == 0) teardown();
}

void Engine::teardown() {
    // teardown is reached from several paths, so its body runs once.
    if (tornDown_) return;
    tornDown_ = true;
    for (auto& owned : owned_) {
        // One window that cannot be taken down does not keep the others up.
        try {
            destroy(*owned);
        } catch (...) {
        }
    }
    timers_.clear();
    active_ = nullptr;
    requested_ = nullptr;
    openPopup_ = nullptr;
    backend_.programEnded();
}

// --- activation

Form* Engine::active() const {
    // active_ may still point at a form since hidden or unloaded, so it is filtered here rather
    // than cleared at every hide or destroy.
    return active_ && active_->loaded() && active_->visible_ ? active_ : nullptr;
}

void Engine::settle() {
    // Each round makes at most one activation change. Handlers that show another form set
    // requested_ and cause another round, and the cap ends the loop after kMaxActivationRounds
    // changes.
    for (int round = 0; round < kMaxActivationRounds && !ended_; ++round) {
        const bool anyLoaded =
            std::any_of(owned_.begin(), owned_.end(), [](const auto& f) { return f->loaded(); });
        // With no form loaded there is nothing left to show, so the program ends through
        // finishEnd.
        if (!anyLoaded) {
            finishEnd();
            break;
        }
        auto shown = [](Form* f) { return f && f->loaded() && f->visible_; };
        // Target priority: a pending request still shown, then the current active form if still
        // shown, then the most recent shown form in history_. requested_ is cleared either way, so
        // a stale request is not retried.
        Form* target = shown(requested_) ? requested_ : nullptr;
        requested_ = nullptr;
        if (!target && shown(active_)) target = active_;
        if (!target) {
            // The window system hands activation to the most recently active window still shown.
            for (auto it = history_.rbegin(); it != history_.rend() && !target; ++it)
                if (shown(*it)) target = *it;
        }
        // No change means activation has settled, the normal way out of the loop.
        if (!target || target == active_) break;

        Form* old = active_;
        active_ = target;
        // Moving the target to the end keeps history_ without duplicates, most recent last.
        std::erase(history_, target);
        history_.push_back(target);
        // A remembered focus is kept only if that control can still take input; otherwise it
        // becomes the first tab stop, possibly null.
        if (!target->activeControl_ || !canReceiveInput(*target->activeControl_))
            target->activeControl_ = firstFocusable(*target);
        backend_.activated(*target);
        backend_.focusChanged(*target, target->activeControl_);

        // Counting this as an event makes any dispatch reached from these handlers skip its own
        // settle, so settle never recurses and the loop takes the next round instead.
        const ScopedCount event(depth_);  // one more event running, whichever way it is left
        guarded([&] {
            if (old && old->loaded()) old->Form_Deactivate();
            // A target unloaded by Form_Deactivate does not get Form_Activate.
            if (active_ == target && target->loaded()) target->Form_Activate();
        });
    }
    // An end inside the handlers left teardown undone while depth_ was raised; it is done here.
    if (ended_) teardown();
}

// --- focus

bool Engine::canReceiveInput(const Control& control) const {
    const Form& f = control.parent();
    return !ended_ && f.loaded() && f.visible_ && control.visible() && control.enabled();
}

Control* Engine::focus() const {
    Form* f = active();
    if (!f || !f->activeControl_) return nullptr;
    return canReceiveInput(*f->activeControl_) ? f->activeControl_ : nullptr;
}

void Engine::setFocus(Control& control) {
    Form& f = control.parent();
    // The form need not be active: this records the form's own active control, and kinds that are
    // not focusable leave it unchanged.
    if (!control.focusable()) return;
    f.activeControl_ = &control;
    backend_.focusChanged(f, &control);
}

namespace {
// Tab skips an option button that is not selected while another of its group is.
bool tabStopNow(const Control& c, const Engine& engine) {
    // An unselected option button is a stop only when no option button on the form is selected.
    // With three options and the second selected, Tab reaches only the second; with none selected,
    // all three.
    if (!c.focusable() || !c.TabStop() || !engine.canReceiveInput(c)) return false;
    if (const auto* option = dynamic_cast<const OptionButton*>(&c); option && !option->value()) {
        for (const Control* other : c.parent().controls())
            if (const auto* o = dynamic_cast<const OptionButton*>(other); o && o->value()) return false;
    }
    return true;
}

std::vector<Control*> tabOrder(const Form& form) {
    std::vector<Control*> order = form.controls();
    // stable_sort keeps controls with equal TabIndex in the form's control order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    return order;
}
}  // namespace

Control* Engine::firstFocusable(Form& form) const {
    for (Control* c : tabOrder(form))
        if (tabStopNow(*c, *this)) return c;
    return nullptr;
}

Control* Engine::nextInTabOrder(Form& form, Control* from, bool backward) const {
    const auto order = tabOrder(form);
    if (order.empty()) return from;
    const std::size_t n = order.size();
    const auto at = std::find(order.begin(), order.end(), from);
    // From no control in the order, forward starts at the first and backward at the last.
    const std::size_t start = at != order.end() ? static_cast<std::size_t>(at - order.begin()) : backward ? 0 : n - 1;
    // step runs up to n, so the walk can come back to from itself, and from is also returned when
    // nothing is a stop. With n = 4, from at 1 and backward, it visits 0, 3, 2, 1.
    for (std::size_t step = 1; step <= n; ++step) {
        Control* c = order[(backward ? start + n - step : start + step) % n];
        if (tabStopNow(*c, *this)) return c;
    }
    return from;
}

// The option buttons of a form are one group (as the tab order treats them): the arrow keys go
// round them in tab order, passing over those that cannot take input.
OptionButton* Engine::nextInGroup(OptionButton& from, bool backward) const {
    std::vector<OptionButton*> group;
    for (Control* c : tabOrder(from.parent()))
        if (auto* option = dynamic_cast<OptionButton*>(c)) group.push_back(option);
    const auto at = std::find(group.begin(), group.end(), &from);
    if (at == group.end()) return nullptr;
    const std::size_t n = group.size();
    const auto start = static_cast<std::size_t>(at - group.begin());
    // Here step stops below n, so from is never returned; with no other option button able to take
    // input, the result is nullptr.
    for (std::size_t step = 1; step < n; ++step) {
        OptionButton* option = group[(backward ? start + n - step : start + step) % n];
        if (canReceiveInput(*option)) return option;
    }
    return nullptr;
}

// --- message boxes and menus

void Engine::messageBox(const std::string& text) {
    backend_.messageBox(title_, text);
    // If the program ended while the box was open, the calling handler unwinds with ProgramEnd
    // instead of carrying on.
    if (ended_) throw ProgramEnd{};
}

void Engine::popupMenu(Form& form, Menu& menu) {
    Menu* chosen = backend_.popupMenu(form, menu);
    if (ended_) throw ProgramEnd{};
    // A null result leaves the menu recorded as open, so a later userMenu naming one of its items
    // can still deliver the click.
    if (!chosen) {
        openPopup_ = &menu;
        return;
    }
    openPopup_ = nullptr;
    if (chosen->Click) chosen->Click();
}

// --- timers

void Engine::scheduleTimer(Timer& timer) {
    // The old slot is removed first, so any change restarts the count; a disabled timer, a zero
    // interval or an unloaded form gets no slot.
    std::erase_if(timers_, [&](const TimerSlot& s) { return s.timer == &timer; });
    if (timer.parent().loaded() && timer.enabled() && timer.interval() > 0)
        timers_.push_back({&timer, backend_.nowMs() + timer.interval(), timerOrder_++});
    backend_.timersChanged();
}

std::optional<std::int64_t> Engine::nextTimerDue() const {
    if (timers_.empty() || ended_) return std::nullopt;
    std::int64_t due = timers_.front().due;
    for (const auto& s : timers_) due = std::min(due, s.due);
    return due;
}

void Engine::runDueTimers(std::int64_t now) {
    // Only slots due when the call starts fire; a slot that a handler makes due later waits for
    // the next call.
    std::vector<TimerSlot> due;
    for (const auto& s : timers_)
        if (s.due <= now) due.push_back(s);
    std::sort(due.begin(), due.end(), [](const TimerSlot& a, const TimerSlot& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (const auto& fired : due) {
        if (ended_) return;
        // An earlier handler may have stopped, restarted or destroyed this timer.
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const TimerSlot& s) { return s.timer == fired.timer && s.due == fired.due; });
        if (it == timers_.end()) continue;
        // Due 1000, interval 100, now 1350: next 1100 is still behind, so it becomes 1450 and the
        // timer fires once, not four times.
        std::int64_t next = it->due + it->timer->interval();
        if (next <= now) next = now + it->timer->interval();  // a late real clock does not fire in bursts
        // The slot is advanced before the handler runs, so a handler that restarts its timer
        // replaces the advanced slot.
        it->due = next;
        Timer* timer = fired.timer;
        // Each tick is its own event, so activation settles between two timers that fire together.
        dispatch([&] {
            if (timer->TimerEvent) timer->TimerEvent();
        });
    }
    backend_.timersChanged();
}

// --- property changes

void Engine::formChanged(Form& form, FormProp what) {
    // Changes to an unloaded form or one in design are not reported to the backend.
    if (form.loaded() && !form.designing()) backend_.formChanged(form, what);
}

void Engine::controlChanged(Control& control, Prop what) {
    if (!control.parent().loaded() || control.parent().designing()) return;
    backend_.controlChanged(control, what);
    // A timer's Enabled or Interval change reschedules it, restarting its count.
    if (auto* timer = dynamic_cast<Timer*>(&control); timer && (what == Prop::Enabled || what == Prop::Interval))
        scheduleTimer(*timer);
}

// --- the user's input

void Engine::userActivate(Form& form) {
    dispatch([&] {
        // This only records the request; settle at the end of the event performs the activation
        // and runs the handlers.
        if (form.loaded() && form.visible_) requested_ = &form;
    });
}

void Engine::userClose(Form& form) {
    dispatch([&] {
        if (form.loaded() && form.visible_) close(form);
    });
}

void Engine::userClick(Control& control) {
    dispatch([&] {
        if (!canReceiveInput(control)) return;
        if (control.focusable()) setFocus(control);
        if (auto* check = dynamic_cast<CheckBox*>(&control)) {
            // A value of 1 becomes 0, and any other value becomes 1.
            check->setValue(check->value() == 1 ? 0 : 1);
        } else if (auto* option = dynamic_cast<OptionButton*>(&control)) {
            option->select(true);
        } else if (control.kind() != ControlKind::Menu && control.kind() != ControlKind::Timer) {
            if (control.Click) control.Click();
        }
    });
}

void Engine::userTextChanged(TextBox& box, std::string text) {
    dispatch([&] {
        if (!canReceiveInput(box)) return;
        setFocus(box);
        box.setText(std::move(text));
    });
}

void Engine::userTextEdit(TextBox& box, TextEdit& edit) {
    dispatch([&] {
        if (!canReceiveInput(box)) return;
        setFocus(box);
        box.edit(edit);
    });
}

void Engine::userScroll(HScrollBar& bar, int value) {
    dispatch([&] {
        if (canReceiveInput(bar)) bar.setValue(value);
    });
}

void Engine::userMouseMove(Form& form, Control* over, double x, double y) {
    dispatch([&] {
        if (!form.loaded() || !form.visible_) return;
        if (over) {
            if (canReceiveInput(*over) && over->MouseMove) over->MouseMove();
            return;
        }
        // Over no control the form gets the move, with its first two arguments 0.
        form.Form_MouseMove(0, 0, x, y);
    });
}

void Engine::userMouseDown(Form& form, int button, double x, double y) {
    dispatch([&] {
        if (form.loaded() && form.visible_) form.Form_MouseDown(button, 0, x, y);
    });
}

void Engine::userDblClick(Form& form) {
    dispatch([&] {
        if (form.loaded() && form.visible_) form.Form_DblClick();
    });
}

void Engine::userMenu(Menu& item) {
    auto choose = [&] {
        // The item must belong to the popup still open and be enabled, visible, not a separator
        // and on a loaded form. The popup is closed before Click, so a Click that opens another
        // popup keeps that one.
        if (!openPopup_ || !item.parent().loaded() || !item.enabled() || !item.visible() || item.isSeparator())
            return;
        const auto& items = openPopup_->items();
        if (std::find(items.begin(), items.end(), &item) == items.end()) return;
        openPopup_ = nullptr;
        if (item.Click) item.Click();
    };
    // Inside a running event the choice runs directly, so an exception or End from its Click
    // reaches that event's guard; otherwise it is an event of its own.
    if (depth_ > 0) choose();
    else dispatch(choose);
}

void Engine::userFormKey(Form& form) {
    dispatch([&] {
        if (!form.loaded() || !form.visible_) return;
        form.Form_KeyPress();
    });
}

void Engine::userKey(Control& control, Key key) {
    dispatch([&] {
        // A control that cannot take input or the focus ignores the key; otherwise it takes the
        // focus before the key acts.
        if (!canReceiveInput(control) || !control.focusable()) return;
        setFocus(control);
        if (key == Key::Tab || key == Key::BackTab) {
            // BackTab walks backward; when no other control is a stop, the walk returns the same
            // control and the focus stays.
            if (Control* next = nextInTabOrder(control.parent(), &control, key == Key::BackTab)) setFocus(*next);
        } else if (key == Key::Enter) {
            if (control.kind() == ControlKind::CommandButton && control.Click) control.Click();
        } else if (auto* option = dynamic_cast<OptionButton*>(&control)) {
            // An arrow: the next one of the group takes the focus and is selected, as a click does.
            if (OptionButton* next = nextInGroup(*option, key == Key::Up || key == Key::Left)) {
                setFocus(*next);
                next->select(true);
            }
        }
    });
}

void Engine::userFocus(Control& control) {
    dispatch([&] {
        if (canReceiveInput(control)) setFocus(control);
    });
}

}  // namespace forms
