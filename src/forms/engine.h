#pragma once
// The forms engine: one global instance per form, implicit load, queued activation,
// End, timers on the backend's clock, and the user's input turned into handler calls.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "forms/backend.h"
#include "forms/form.h"

namespace forms {

// Thrown by End to unwind the handler that called it; caught only by the Engine.
struct ProgramEnd {};

// Tab moves the focus forward in tab order, BackTab (Shift+Tab) backward, by one rule. The
// arrow keys on an option button move to the next (Down, Right) or previous (Up, Left) option
// button of its group and select it; on other controls they are the control's own business.
enum class Key { Enter, Tab, BackTab, Up, Down, Left, Right };

class Engine {
public:
    explicit Engine(Backend& backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that the program's global accessors reach (the newest one alive).
    static Engine& current();
    static bool hasCurrent();

    Backend& backend() const { return backend_; }

    // One global instance per form type, made on first naming; naming alone does not load.
    template <class F>
    F& instance() {
        auto& slot = byType_[std::type_index(typeid(F))];
        if (!slot) {
            auto made = std::make_unique<F>(*this);
            slot = made.get();
            owned_.push_back(std::move(made));
        }
        return static_cast<F&>(*slot);
    }
    // Makes a form type known by its name, so inspection can reach it.
    template <class F>
    void registerForm(std::string name) {
        factories_[std::move(name)] = [this]() -> Form& { return instance<F>(); };
    }
    // The form of that name, made (not loaded) if needed; nullptr for an unknown name.
    Form* formNamed(std::string_view name);
    std::vector<std::string> formNames() const;

    // Runs the start-up procedure as the first event, then lets activations happen.
    void start(const std::function<void()>& startup);

    void load(Form& form);
    void show(Form& form);
    void hide(Form& form);
    [[noreturn]] void end();
    // Ends the program from outside any handler (a termination signal, the session ending).
    void terminate();
    // Ends it from outside leaving its lock screen standing for what brings it back (see
    // Backend::leavingLock); an ordinary end where nothing would. Returns whether it was left.
    bool terminateLeavingLock();
    // Whether the lock was left standing at the end: something outside the program is to
    // bring it back, so the program's end is no ordinary one.
    bool leftLock() const { return leftLock_; }
    bool ended() const { return ended_; }
    // The fault policy: an exception out of a handler or out of a backend's own step is
    // reported on stderr and ends the program as every end does (the end hooks run).
    // A backend runs its own steps (its loop, a window procedure) through guarded, so that
    // nothing escapes into code that cannot take an exception.
    template <class Fn>
    void guarded(Fn&& fn) noexcept {
        try {
            fn();
        } catch (const ProgramEnd&) {
            finishEnd();
        } catch (...) {
            failed(std::current_exception());
        }
    }
    void failed(std::exception_ptr fault) noexcept;
    // Whether the fault policy ended the program (an abnormal end, not an ordinary one).
    bool endedByFault() const { return endedByFault_; }
    // What the exception that ended the program said of itself (empty when none did).
    const std::string& fault() const { return fault_; }
    // What the fault report starts with: the program's name.
    void setProgramName(std::string name) { programName_ = std::move(name); }
    // Ending by any road runs these first (the program gives the desktop back).
    void atEnd(std::function<void()> hook) { atEnd_.push_back(std::move(hook)); }

    // The active form as the window system shows it: nullptr when none of ours is.
    Form* active() const;
    Control* focus() const;
    void setFocus(Control& control);

    void messageBox(const std::string& text);
    void popupMenu(Form& form, Menu& menu);
    Menu* openPopup() const { return openPopup_; }

    void setCommandLine(std::string line) { commandLine_ = std::move(line); }
    const std::string& commandLine() const { return commandLine_; }
    // Overwrites the line and empties it (it may carry a password).
    void wipeCommandLine();
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }
    double screenWidth() const;  // twips
    double screenHeight() const;

    // Timers, on the backend's clock.
    std::optional<std::int64_t> nextTimerDue() const;
    void runDueTimers(std::int64_t now);

    // The user's input, one event each. An event that the user could not have caused
    // (form not shown, control hidden or disabled) is ignored.
    void userActivate(Form& form);
    void userClose(Form& form);
    void userClick(Control& control);
    void userTextChanged(TextBox& box, std::string text);
    // A key's edit of the box's text in place: the work of a key, and the copies of a text that
    // may be a password, do not grow with the text.
    void userTextEdit(TextBox& box, TextEdit& edit);
    void userScroll(HScrollBar& bar, int value);
    void userMouseMove(Form& form, Control* over, double x = 0, double y = 0);
    void userMouseDown(Form& form, int button, double x = 0, double y = 0);
    void userDblClick(Form& form);
    void userMenu(Menu& item);
    void userKey(Control& control, Key key);
    // A key on a form none of whose controls can take it (see Form::Form_KeyPress); the
    // backend then gives the key to the control that has the focus, if one has.
    void userFormKey(Form& form);
    void userFocus(Control& control);

    // Called by forms and controls.
    void formChanged(Form& form, FormProp what);
    void controlChanged(Control& control, Prop what);
    bool canReceiveInput(const Control& control) const;
    // The first control in the tab order that can take the focus now, or null.
    Control* firstFocusable(Form& form) const;

private:
    template <class Fn>
    void dispatch(Fn&& fn);
    void settle();
    void finishEnd();
    void teardown();
    void destroy(Form& form);
    void close(Form& form);
    void scheduleTimer(Timer& timer);
    Control* nextInTabOrder(Form& form, Control* from, bool backward) const;
    OptionButton* nextInGroup(OptionButton& from, bool backward) const;

    Backend& backend_;
    Engine* previous_ = nullptr;
    std::vector<std::unique_ptr<Form>> owned_;
    std::map<std::type_index, Form*> byType_;
    std::map<std::string, std::function<Form&()>, std::less<>> factories_;

    // How many events are running, one inside another; kept by EventDepth.
    int depth_ = 0;
    bool ended_ = false;
    bool endedByFault_ = false;
    bool leftLock_ = false;
    std::string fault_;
    bool tornDown_ = false;
    std::vector<std::function<void()>> atEnd_;
    Form* active_ = nullptr;      // the last form the program had active
    Form* requested_ = nullptr;   // shown since the last settle: to become active
    std::vector<Form*> history_;  // activation order, most recent last
    Menu* openPopup_ = nullptr;
    std::string commandLine_;
    std::string title_;
    std::string programName_ = "forms";

    struct TimerSlot {
        Timer* timer;
        std::int64_t due;
        std::uint64_t order;
    };
    std::vector<TimerSlot> timers_;
    std::uint64_t timerOrder_ = 0;
};

// The program's global accessors, as handler code uses them.
template <class F>
F& form() {
    return Engine::current().instance<F>();
}
[[noreturn]] inline void End() { Engine::current().end(); }
inline void MsgBox(const std::string& text) { Engine::current().messageBox(text); }
inline const std::string& Command() { return Engine::current().commandLine(); }

struct ScreenObject {
    double Width() const { return Engine::current().screenWidth(); }
    double Height() const { return Engine::current().screenHeight(); }
};
inline constexpr ScreenObject Screen{};

}  // namespace forms
