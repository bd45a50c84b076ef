#pragma once
// The Wayland backend: the lock screens as the compositor's session lock. While a lock screen
// is shown (lock_screen_rule.h) the session is locked: one lock surface on every output, the
// form drawn on one of them (form_output.h) and its ground colour on the others; keys and the
// pointer come from the lock's surfaces. When no lock screen is shown any more the session is
// given back (unlock, a round trip, then the program goes on). The compositor's refusal, or
// its going away, ends the program with its own status.
//
// Forms that are no lock screens (the options dialog, the ready window, message boxes) are
// not drawn here: where an X server answers they are the x11 backend's (hybrid_backend.h);
// where none does, a start that shows one ends saying so (refusal.h).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "forms/backend.h"
#include "forms/engine.h"
#include "forms/wayland/client/connection.h"
#include "forms/wayland/draw/form_scene.h"
#include "forms/wayland/event_loop.h"
#include "forms/wayland/input/input_sink.h"
#include "forms/wayland/input/text_line.h"
#include "forms/wayland/lock/session_lock.h"
#include "forms/wayland/wayland_desktop.h"
#include "lock/check_gate.h"

namespace forms::wayland {

class WaylandBackend final : public Backend, private InputSink {
public:
    WaylandBackend(Connection& connection, Loop& loop);
    ~WaylandBackend() override;
    WaylandBackend(const WaylandBackend&) = delete;
    WaylandBackend& operator=(const WaylandBackend&) = delete;

    // The engine whose events this backend reports (the Program's).
    void attach(Engine& engine) { engine_ = &engine; }
    // With no X server for the other forms: showing one ends the program (refusal.h).
    void refuseOtherForms() { refuseOtherForms_ = true; }

    Size screenPixels() override;
    Size frameExtra(BorderStyle) override { return {0, 0}; }
    std::uintptr_t createWindow(Form& form) override;
    void destroyWindow(Form& form) override;
    void formChanged(Form& form, FormProp what) override;
    void controlChanged(Control& control, Prop what) override;
    void activated(Form& form) override;
    void focusChanged(Form& form, Control* control) override;
    void messageBox(const std::string& title, const std::string& text) override;
    Menu* popupMenu(Form&, Menu&) override { return nullptr; }
    std::int64_t nowMs() override;
    void timersChanged() override;
    user32::User32& user32() override { return desktop_; }
    void programEnded() override { ended_ = true; }
    void endingByFault() override { leaveLocked_ = true; }
    bool leavingLock() override {
        if (!sessionAsked()) return leaveLocked_;
        leaveLocked_ = true;
        lock_->leave();
        return true;
    }

    WaylandDesktop& desktop() { return desktop_; }
    bool ended() const { return ended_; }
    // The compositor said `locked`, and every output shows a lock surface of ours.
    bool lockHolds() const;
    // Puts the handlers' changes into effect: the session lock follows the lock screens, what
    // changed is drawn.
    void sync();
    // The loop's step before it waits: sync, then the requests go out. false when the
    // compositor has gone (the program then ends). wantsWrite: the socket is full.
    bool beforeWait(bool& wantsWrite);
    // The connection's descriptor is readable.
    void onReadable();
    // After the loop: the session is given back, unless a fault ended the program (the
    // compositor then keeps it locked, and the guard brings the lock back).
    void giveBack();
    // The exit status this backend decided (a refused lock, the compositor gone, no X server
    // for a dialog); nullopt: the program's own.
    std::optional<int> exitStatus() const { return exitStatus_; }
    // The compositor dropped the connection under a lock screen and lives on: it keeps the
    // session locked, and the program's end is no ordinary one (the guard brings the lock back).
    bool droppedUnderLock() const { return droppedUnderLock_; }
    // Whether the session is locked now (the compositor said so).
    bool sessionLocked() const { return lock_ && lock_->state() == SessionLock::State::Locked; }
    // Whether the session lock is asked for or held: a lock screen is up.
    bool sessionAsked() const {
        return lock_ && (lock_->state() == SessionLock::State::Asked || lock_->state() == SessionLock::State::Locked);
    }
    // Run at the end of every sync (the guard follows the lock).
    std::function<void()> synced;
    // Where a refused lock can also be said in a window (an X server's message box): shown
    // before the program ends.
    std::function<void(const std::string& text)> showRefusal;

private:
    struct Window {
        std::uintptr_t handle;
        bool covers = false;  // shown as a lock screen at the last sync
    };

    // InputSink
    void keyPressed(const KeyStroke& key) override;
    void pointerEntered(wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, double x, double y) override;
    void pointerLeft(wl_surface* surface) override;
    void pointerMoved(wl_surface* surface, double x, double y) override;
    void pointerButton(wl_surface* surface, std::uint32_t button, bool pressed) override;

    Form* lockScreenForm() const;
    bool otherFormShown() const;
    void startLock(Form& form);
    void showForm(Form& form);
    void endLock();
    void waitForAnswer();
    void placeForm();
    // The first of the lock's surfaces the pointer comes over tells the output it was on.
    void placeBy(wl_surface* surface);
    Output* formOutput() const;
    Output* outputOf(std::uint32_t globalName) const;
    void onOutputReady(Output& output);
    void onOutputGone(Output& output);
    void onOutputChanged(Output& output);
    void invalidateForm(const Rect& area);
    void invalidateAll();
    void render();
    void end(int status);
    void applyCursor();
    void editText(TextBox& box, LineKey key, const std::string& typed);
    // The cursor goes after the text of a control (a text box) given the focus or a new text.
    void cursorToEnd(const Control* control);
    void pressLockButton(Control& button, bool byEnter);
    void runLockCheck(Control& button, bool byEnter);
    void onLockCheckDue();

    Connection& connection_;
    Loop& loop_;
    Engine* engine_ = nullptr;
    WaylandDesktop desktop_;
    bool ended_ = false;
    bool leaveLocked_ = false;
    bool droppedUnderLock_ = false;
    bool refuseOtherForms_ = false;
    std::optional<int> exitStatus_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    Alarm timer_;
    std::map<const Form*, Window> windows_;
    std::uintptr_t nextHandle_ = 0x5A00;

    // The lock, while a lock screen is shown.
    std::unique_ptr<SessionLock> lock_;
    std::optional<bool> finished_;  // the compositor finished the lock (had it said locked?)
    Form* shownForm_ = nullptr;
    FormMarks marks_;
    std::unique_ptr<FormScene> formScene_;
    std::unique_ptr<GroundScene> groundScene_;
    // The screen the forms see while the lock holds: the first output's, fixed at the lock.
    std::optional<PixelSize> lockScreenSize_;
    std::optional<std::uint32_t> pointerOutput_;
    bool pointerPlaced_ = false;
    const Control* focusDrawn_ = nullptr;
    // The cursor in the text box the keys edit (marks_.cursor: its place, for drawing).
    const Control* cursorBox_ = nullptr;
    LineCursor cursor_;
    bool editing_ = false;
    // The pointer, for hiding it over our surfaces.
    wl_pointer* pointer_ = nullptr;
    std::uint32_t pointerSerial_ = 0;
    bool pointerOver_ = false;
    double lastX_ = -1, lastY_ = -1;

    // The password check, delayed after several wrong ones in a row (lock/check_gate.h).
    struct CheckDue final : lock::CheckTimer {
        CheckDue(WaylandBackend& owner, Loop& loop) : backend(owner), alarm(loop, [this] { backend.onLockCheckDue(); }) {}
        void armAt(std::int64_t dueMs) override { alarm.armAt(backend.epoch_ + std::chrono::milliseconds(dueMs)); }
        void disarm() override { alarm.disarm(); }
        WaylandBackend& backend;
        Alarm alarm;
    };
    struct LockPress {
        Control* button = nullptr;
        bool byEnter = false;
    };
    CheckDue checkDue_{*this, loop_};
    lock::CheckGate<LockPress> checkGate_{checkDue_};
};

}  // namespace forms::wayland
