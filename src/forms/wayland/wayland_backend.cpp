#include "forms/wayland/wayland_backend.h"

#include <algorithm>
#include <cstdio>

#include "forms/look.h"
#include "forms/text.h"
#include "forms/wayland/client/output.h"
#include "forms/wayland/input/key_actions.h"
#include "forms/wayland/lock/form_output.h"
#include "forms/wayland/lock/lock_screen_rule.h"
#include "forms/wayland/lock/refusal.h"
#include "lock/lock_limits.h"

namespace forms::wayland {
namespace {
// Linux input's button codes, as wl_pointer reports them.
constexpr std::uint32_t kButtonLeft = 0x110;
constexpr std::uint32_t kButtonRight = 0x111;
constexpr std::uint32_t kButtonMiddle = 0x112;
// How long the end of a lock waits for the compositor to answer a lock it asked for (it
// answers once every output shows a frame of the lock, or refuses at once).
constexpr auto kAnswerWait = std::chrono::seconds(5);
// How long a compositor that dropped the program has to show it still lives (or is gone).
constexpr auto kGoneWait = std::chrono::seconds(2);
// Where no output is known yet, the forms see a screen of this size.
constexpr PixelSize kNoOutputSize{1024, 768};

// A key's edit of a text box, in the box's own buffer, at the cursor kept beside it.
struct KeyEdit final : TextEdit {
    KeyEdit(LineCursor& at, LineKey what, std::string_view text) : cursor(at), key(what), typed(text) {}
    bool apply(std::string& text) override {
        const bool changed = editLine(text, cursor, key, typed, lock::kMaxLockText);
        size = text.size();
        return changed;
    }
    LineCursor& cursor;
    LineKey key;
    std::string_view typed;
    std::size_t size = 0;  // the text's, as the edit left it
};
}  // namespace

WaylandBackend::WaylandBackend(Connection& connection, Loop& loop)
    : connection_(connection),
      loop_(loop),
      timer_(loop, [this] {
          if (engine_ && !ended_) engine_->runDueTimers(nowMs());
      }) {
    connection_.outputReady = [this](Output& o) { onOutputReady(o); };
    connection_.outputGone = [this](Output& o) { onOutputGone(o); };
    connection_.outputChanged = [this](Output& o) { onOutputChanged(o); };
    desktop_.cursorHiddenChanged = [this](bool) { applyCursor(); };
    connection_.startInput(loop, *this);
}

WaylandBackend::~WaylandBackend() {
    connection_.stopInput();
    connection_.outputReady = nullptr;
    connection_.outputGone = nullptr;
    connection_.outputChanged = nullptr;
}

// --- what the runtime asks

Size WaylandBackend::screenPixels() {
    PixelSize size = kNoOutputSize;
    if (lockScreenSize_) {
        size = *lockScreenSize_;
    } else {
        const std::vector<Output*> outputs = connection_.readyOutputs();
        if (!outputs.empty() && outputs.front()->logicalSize().width > 0) size = outputs.front()->logicalSize();
    }
    return {static_cast<double>(size.width), static_cast<double>(size.height)};
}

std::uintptr_t WaylandBackend::createWindow(Form& form) {
    const std::uintptr_t handle = nextHandle_++;
    windows_[&form] = Window{handle};
    return handle;
}

void WaylandBackend::destroyWindow(Form& form) {
    windows_.erase(&form);
    // Nothing more of the form is drawn; the lock follows at the next sync (or at the end),
    // never from here: this may run inside the dispatch of a compositor's event, where no
    // round trip may be made.
    if (shownForm_ == &form) shownForm_ = nullptr;
    if (cursorBox_ && &cursorBox_->parent() == &form) cursorToEnd(nullptr);
}

void WaylandBackend::formChanged(Form& form, FormProp what) {
    if (&form != shownForm_) return;
    if (what == FormProp::Geometry || what == FormProp::WindowState) invalidateAll();
}

void WaylandBackend::controlChanged(Control& control, Prop what) {
    if (&control.parent() != shownForm_ || !formScene_) return;
    // A text set by the program puts the cursor after it, as a text box does.
    if (what == Prop::Text && !editing_ && (&control == shownForm_->activeControl() || &control == cursorBox_))
        cursorToEnd(&control);
    invalidateForm(formScene_->changed(control));
}

void WaylandBackend::activated(Form& form) { focusChanged(form, form.activeControl()); }

void WaylandBackend::focusChanged(Form& form, Control* control) {
    if (&form != shownForm_ || !formScene_) return;
    if (focusDrawn_ == control) return;
    if (focusDrawn_) invalidateForm(formScene_->areaOf(*focusDrawn_));
    focusDrawn_ = control;
    cursorToEnd(control);
    if (control) invalidateForm(formScene_->areaOf(*control));
}

void WaylandBackend::messageBox(const std::string&, const std::string&) {
    // Nothing to show it on: the start ends, saying why, from inside the handler that asked.
    sayNoDialogs();
    exitStatus_ = kExitNoDialogs;
    if (engine_) engine_->end();
}

std::int64_t WaylandBackend::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count();
}

void WaylandBackend::timersChanged() {
    const auto due = engine_ && !engine_->ended() ? engine_->nextTimerDue() : std::nullopt;
    if (due) timer_.armAt(epoch_ + std::chrono::milliseconds(*due));
    else timer_.disarm();
}

// --- the lock following the forms

Form* WaylandBackend::lockScreenForm() const {
    if (!engine_) return nullptr;
    auto covers = [this](Form* f) {
        const auto it = windows_.find(f);
        return f && it != windows_.end() && showsAsLockScreen(*f, it->second.covers);
    };
    // The active form where it is one; else the one shown now; else any.
    if (covers(engine_->active())) return engine_->active();
    if (covers(shownForm_)) return shownForm_;
    for (const auto& [form, window] : windows_)
        if (covers(const_cast<Form*>(form))) return const_cast<Form*>(form);
    return nullptr;
}

bool WaylandBackend::otherFormShown() const {
    for (const auto& [form, window] : windows_)
        if (form->loaded() && form->visible() && !showsAsLockScreen(*form, window.covers)) return true;
    return false;
}

void WaylandBackend::sync() {
    if (ended_ || !engine_ || engine_->ended()) return;
    if (finished_) {
        const bool wasLocked = *finished_;
        finished_.reset();
        sayLockRefused(wasLocked);
        if (showRefusal) showRefusal(refusalBoxText(wasLocked));
        end(kExitLockRefused);
        return;
    }
    Form* want = lockScreenForm();
    for (auto& [form, window] : windows_) window.covers = showsAsLockScreen(*form, window.covers);
    if (refuseOtherForms_ && otherFormShown()) {
        sayNoDialogs();
        end(kExitNoDialogs);
        return;
    }
    if (want) {
        if (!lock_) startLock(*want);
        else if (want != shownForm_) showForm(*want);
    } else if (lock_) {
        endLock();
    }
    render();
    if (synced) synced();
}

bool WaylandBackend::lockHolds() const {
    if (ended_ || !lock_ || lock_->state() != SessionLock::State::Locked) return false;
    for (Output* output : connection_.readyOutputs()) {
        const LockSurface* surface = lock_->surfaceOn(*output);
        if (!surface || !surface->shown()) return false;
    }
    return true;
}

void WaylandBackend::startLock(Form& form) {
    const Size screen = screenPixels();
    lockScreenSize_ = PixelSize{static_cast<int>(screen.width), static_cast<int>(screen.height)};
    lock_ = std::make_unique<SessionLock>(connection_);
    // Locked: the pointer, already over a surface, is hidden now that the lock shows.
    lock_->onLocked = [this] { applyCursor(); };
    lock_->onFinished = [this](bool wasLocked) { finished_ = wasLocked; };
    pointerOutput_.reset();
    pointerPlaced_ = false;
    showForm(form);
}

void WaylandBackend::showForm(Form& form) {
    shownForm_ = &form;
    marks_ = {};
    focusDrawn_ = form.activeControl();
    cursorToEnd(focusDrawn_);
    auto formScene = std::make_unique<FormScene>(form, marks_);
    auto groundScene = std::make_unique<GroundScene>(form);
    // Every surface shows the new form's ground until placed; the old scenes go after.
    for (const auto& surface : lock_->surfaces()) surface->setScene(*groundScene);
    formScene_ = std::move(formScene);
    groundScene_ = std::move(groundScene);
    for (Output* output : connection_.readyOutputs()) lock_->cover(*output, *groundScene_);
    placeForm();
}

Output* WaylandBackend::outputOf(std::uint32_t globalName) const {
    for (Output* o : connection_.readyOutputs())
        if (o->globalName() == globalName) return o;
    return nullptr;
}

Output* WaylandBackend::formOutput() const {
    std::vector<std::uint32_t> ids;
    for (Output* o : connection_.readyOutputs()) ids.push_back(o->globalName());
    const auto chosen = wayland::formOutput(ids, pointerOutput_);
    return chosen ? outputOf(*chosen) : nullptr;
}

void WaylandBackend::placeForm() {
    if (!lock_ || !formScene_) return;
    const Output* on = formOutput();
    for (const auto& surface : lock_->surfaces()) {
        Scene& wanted = &surface->output() == on ? static_cast<Scene&>(*formScene_) : *groundScene_;
        if (&surface->scene() != &wanted) surface->setScene(wanted);
    }
}

void WaylandBackend::endLock() {
    if (!lock_) return;
    if (lock_->state() == SessionLock::State::Asked) waitForAnswer();
    if (lock_->state() == SessionLock::State::Locked) lock_->unlock();
    lock_.reset();
    // The compositor has given the session back (or dropped a lock it refused, and its
    // surfaces) before the program goes on.
    if (!connection_.broken()) connection_.roundtrip();
    checkGate_.cancel();
    formScene_.reset();
    groundScene_.reset();
    shownForm_ = nullptr;
    focusDrawn_ = nullptr;
    marks_ = {};
    cursorToEnd(nullptr);
    lockScreenSize_.reset();
    finished_.reset();
}

void WaylandBackend::waitForAnswer() {
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (lock_->state() == SessionLock::State::Asked && !connection_.broken() &&
           std::chrono::steady_clock::now() < until) {
        // (A compositor may wait for every output to show a frame of the lock.)
        for (const auto& surface : lock_->surfaces()) surface->render();
        if (!connection_.dispatchUntil(until)) break;
    }
}

void WaylandBackend::onOutputReady(Output& output) {
    if (!lock_ || !groundScene_) return;
    const SessionLock::State state = lock_->state();
    if (state != SessionLock::State::Asked && state != SessionLock::State::Locked) return;
    lock_->cover(output, *groundScene_);
    placeForm();
}

void WaylandBackend::onOutputGone(Output& output) {
    if (!lock_) return;
    lock_->uncover(output);
    placeForm();
}

void WaylandBackend::onOutputChanged(Output& output) {
    if (!lock_) return;
    if (LockSurface* surface = lock_->surfaceOn(output)) surface->rescale();
}

// --- drawing

void WaylandBackend::invalidateForm(const Rect& area) {
    if (!lock_ || !formScene_) return;
    for (const auto& surface : lock_->surfaces())
        if (&surface->scene() == formScene_.get()) surface->invalidate(area);
}

void WaylandBackend::invalidateAll() {
    if (!lock_ || !formScene_) return;
    formScene_->forgetPlaces();
    // The form's place and size changed: its output is drawn again (the others show its colour
    // alone, which this does not change).
    for (const auto& surface : lock_->surfaces()) {
        if (&surface->scene() != formScene_.get()) continue;
        surface->scene().sized(surface->size());
        surface->invalidateAll();
    }
}

void WaylandBackend::render() {
    if (!lock_ || !shownForm_) return;
    for (const auto& surface : lock_->surfaces()) surface->render();
}

// --- the loop

bool WaylandBackend::beforeWait(bool& wantsWrite) {
    wantsWrite = false;
    if (!engine_) return true;
    engine_->guarded([this] { sync(); });
    if (connection_.flush(wantsWrite)) {
        // (After the flush, which dispatches what was queued meanwhile.)
        connection_.settleInput();
        return true;
    }
    onReadable();
    return false;
}

void WaylandBackend::onReadable() {
    if (connection_.readEvents() || ended_) return;
    // Dropped by a compositor that lives on (a client it found too slow, a protocol error)
    // under a lock screen: the compositor keeps the session locked, and this is no ordinary
    // end: the guard brings the lock back. Gone with the compositor, the session has nothing
    // left to lock or give back.
    droppedUnderLock_ = lock_ && !Connection::compositorGone(kGoneWait);
    std::fputs(droppedUnderLock_ ? "karvelo98: the Wayland compositor dropped the connection; the session stays "
                                   "locked and the lock comes back\n"
                                 : "karvelo98: the connection to the Wayland compositor was lost; karvelo98 ends\n",
               stderr);
    if (engine_) engine_->guarded([this] { end(1); });
}

void WaylandBackend::end(int status) {
    if (!exitStatus_) exitStatus_ = status;
    if (engine_ && !engine_->ended()) engine_->terminate();
    ended_ = true;
}

void WaylandBackend::giveBack() {
    checkGate_.cancel();
    timer_.disarm();
    if (leaveLocked_ || connection_.broken()) return;
    endLock();
    bool wantsWrite = false;
    connection_.flush(wantsWrite);
}

// --- input

void WaylandBackend::applyCursor() {
    // A pointer shown over the lock is the compositor's; a hidden one has no image at all.
    if (pointer_ && pointerOver_ && desktop_.cursorHidden()) wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

void WaylandBackend::keyPressed(const KeyStroke& key) {
    if (!shownForm_ || !engine_ || ended_) return;
    Form& form = *shownForm_;
    Control* focus = form.activeControl();
    // A lock screen whose controls were all hidden when it came up has no focus; once one shows
    // (the screen-saver lock's prompt, opened by the pointer's moves or by a key) the keys go to
    // the first that takes them, so the password is typed without a click.
    if (!focus || !engine_->canReceiveInput(*focus)) {
        Control* first = engine_->firstFocusable(form);
        // None takes a key now: any key is the form's first (Form_KeyPress), and a control it
        // shows takes it.
        if (!first) {
            engine_->userFormKey(form);
            if (ended_ || shownForm_ != &form) return;
            first = engine_->firstFocusable(form);
        }
        if (first) {
            engine_->userFocus(*first);
            if (ended_ || shownForm_ != &form) return;
            focus = form.activeControl();
        }
    }
    const KeyMeaning meaning = meaningOf(key);
    switch (meaning.action) {
        case KeyAction::Nothing: return;
        case KeyAction::Tab:
        case KeyAction::BackTab:
            if (focus) engine_->userKey(*focus, meaning.action == KeyAction::Tab ? Key::Tab : Key::BackTab);
            return;
        case KeyAction::Enter:
            if (!focus) return;
            if (focus->kind() == ControlKind::CommandButton) pressLockButton(*focus, true);
            else engine_->userKey(*focus, Key::Enter);
            return;
        case KeyAction::Space:
            if (focus && focus->kind() == ControlKind::CommandButton) {
                pressLockButton(*focus, false);
                return;
            }
            break;
        case KeyAction::Edit: break;
    }
    if (focus && focus->kind() == ControlKind::TextBox && engine_->canReceiveInput(*focus))
        editText(static_cast<TextBox&>(*focus), meaning.edit, key.text);
}

void WaylandBackend::cursorToEnd(const Control* control) {
    cursorBox_ = control;
    cursor_ = control && control->kind() == ControlKind::TextBox
                  ? cursorAtEnd(static_cast<const TextBox*>(control)->text())
                  : LineCursor{};
    marks_.cursor = cursor_.index;
}

void WaylandBackend::editText(TextBox& box, LineKey key, const std::string& typed) {
    if (cursorBox_ != &box || cursor_.byte > box.text().size()) cursorToEnd(&box);
    // Edited where it is, at the cursor kept beside it: no copy of what may be a password,
    // and a key costs the same however long the text is.
    KeyEdit edit(cursor_, key, typed);
    edit.size = box.text().size();
    editing_ = true;
    engine_->userTextEdit(box, edit);
    editing_ = false;
    if (ended_ || engine_->ended()) return;
    // A handler that set the text meanwhile puts the cursor after it, as the program's texts do.
    if (cursorBox_ != &box || box.text().size() != edit.size) cursorToEnd(&box);
    marks_.cursor = cursor_.index;
    if (formScene_) invalidateForm(formScene_->areaOf(box));
}

void WaylandBackend::pointerEntered(wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, double x,
                                    double y) {
    pointer_ = pointer;
    pointerSerial_ = serial;
    pointerOver_ = true;
    lastX_ = x;
    lastY_ = y;
    applyCursor();
    placeBy(surface);
}

void WaylandBackend::placeBy(wl_surface* surface) {
    if (!lock_ || pointerPlaced_) return;
    // A compositor tells a client where the pointer is only once it is over one of its
    // surfaces (after the lock, at its first move): the form goes to that output then. (The
    // keyboard's focus tells nothing: compositors give it to the first lock surface made.)
    if (LockSurface* s = lock_->surfaceOf(surface)) {
        pointerPlaced_ = true;
        pointerOutput_ = s->output().globalName();
        placeForm();
    }
}

void WaylandBackend::pointerLeft(wl_surface*) { pointerOver_ = false; }

void WaylandBackend::pointerMoved(wl_surface* surface, double x, double y) {
    if (!shownForm_ || !lock_ || !engine_ || ended_) return;
    LockSurface* s = lock_->surfaceOf(surface);
    // A move to where the pointer is already is none.
    if (!s || (x == lastX_ && y == lastY_)) return;
    lastX_ = x;
    lastY_ = y;
    // A move over another output's surface is a move over the form all the same: the person
    // is at the machine wherever the pointer is.
    Control* over = nullptr;
    double formX = x, formY = y;
    if (&s->scene() == formScene_.get()) {
        over = formScene_->controlAt(x, y);
        formX = formScene_->formX(x);
        formY = formScene_->formY(y);
    }
    engine_->userMouseMove(*shownForm_, over, look::toTwips(formX), look::toTwips(formY));
}

void WaylandBackend::pointerButton(wl_surface* surface, std::uint32_t button, bool pressed) {
    if (!shownForm_ || !lock_ || !engine_ || ended_) return;
    LockSurface* s = lock_->surfaceOf(surface);
    if (!s || &s->scene() != formScene_.get()) return;
    Form& form = *shownForm_;
    Control* at = formScene_->controlAt(lastX_, lastY_);
    if (!pressed) {
        // A button takes its click when the press and the release are both over it.
        if (button != kButtonLeft || !marks_.pressed) return;
        const Control* held = marks_.pressed;
        marks_.pressed = nullptr;
        invalidateForm(formScene_->areaOf(*held));
        if (at == held) pressLockButton(*at, false);
        return;
    }
    if (engine_->active() != &form) engine_->userActivate(form);
    if (!at) {
        const int which = button == kButtonRight ? 2 : button == kButtonMiddle ? 4 : 1;
        engine_->userMouseDown(form, which, look::toTwips(formScene_->formX(lastX_)),
                               look::toTwips(formScene_->formY(lastY_)));
        return;
    }
    if (button != kButtonLeft) return;
    if (at->kind() == ControlKind::CommandButton) {
        marks_.pressed = at;
        invalidateForm(formScene_->areaOf(*at));
    } else if (at->kind() == ControlKind::TextBox) {
        engine_->userFocus(*at);
    }
}

// --- the lock screens' password checks

void WaylandBackend::pressLockButton(Control& button, bool byEnter) {
    if (checkGate_.press({&button, byEnter}, nowMs()) == lock::Press::RunNow) runLockCheck(button, byEnter);
}

void WaylandBackend::runLockCheck(Control& button, bool byEnter) {
    if (!engine_ || engine_->ended()) return;
    if (byEnter) engine_->userKey(button, Key::Enter);
    else engine_->userClick(button);
    // The right password ends the program or puts the lock screen away; anything else was wrong.
    checkGate_.checked(engine_->ended() || !lockScreenForm(), nowMs());
}

void WaylandBackend::onLockCheckDue() {
    LockPress press;
    if (checkGate_.due(nowMs(), press) && press.button) runLockCheck(*press.button, press.byEnter);
}

}  // namespace forms::wayland
