/*
 * Carries out scenario instructions as user events on the forms engine. findAction looks a name up
 * in a fixed table of twelve handlers. Each handler reads its words, resolves forms and controls
 * through the path helpers, and calls one of the engine's user entry points. Most handlers first
 * activate the target's form, as a click on a window in the background would. Loops that send many
 * events stop once the engine has ended. Bad input throws LineError.
 */
#include "actions.h"

#include <array>
#include <utility>

#include "paths.h"
#include "utf8_chars.h"

namespace scenario {
namespace {

using forms::Control;
using forms::ControlKind;
using forms::Engine;
using forms::Form;

// Pointer moves and waits are bounded so that a slip of the keyboard cannot hang a run.
constexpr long long kMaxMoves = 100'000;
// A day in milliseconds: 24 × 60 × 60 × 1000 = 86,400,000.
constexpr long long kMaxWaitMs = 24LL * 60 * 60 * 1000;

// The user reaches a window that is shown but not in front by clicking on it first.
void activateFirst(Engine& engine, Form& form) {
    // Only a loaded, visible form that is not already active gets the activation, so repeated
    // actions on one form send no extra activate events.
    if (form.loaded() && form.visible() && engine.active() != &form) engine.userActivate(form);
}

template <class T>
T& controlOfKind(Engine& engine, std::string_view path, const char* kindName) {
    Control& control = controlNamed(engine, path);
    // A control of another kind fails the cast and is reported with the kind name the caller
    // passed.
    auto* typed = dynamic_cast<T*>(&control);
    if (!typed) throw LineError{std::string(path) + " is not " + kindName};
    return *typed;
}

// Timers and menu items have no surface of their own to click or move over.
Control& pointableControl(Engine& engine, std::string_view path) {
    Control& control = controlNamed(engine, path);
    // Timers and menu items are refused here. key uses controlNamed directly, so it accepts any
    // kind of control.
    if (control.kind() == ControlKind::Timer) throw LineError{std::string(path) + " is a timer"};
    if (control.kind() == ControlKind::Menu)
        throw LineError{std::string(path) + " is a menu item: choose it with menu"};
    return control;
}

void click(Subject& subject, Words& words) {
    const auto target = words.word("FORM.CONTROL");
    words.end();
    Engine& engine = subject.engine();
    Control& control = pointableControl(engine, target);
    activateFirst(engine, control.parent());
    engine.userClick(control);
}

// The keyboard on a form: each key goes where the window system sends it, to the control that
// has the focus, else, when none of the form's controls can take it, to the form first (which
// may give one the focus). A text box takes the character.
void typeOnForm(Engine& engine, Form& form, std::string_view text) {
    activateFirst(engine, form);
    // The form's active state and focus are looked up afresh for each character, because handlers
    // run by the previous key may have moved them.
    for (const auto& ch : characters(text)) {
        if (engine.ended()) break;
        auto focusOnForm = [&] { return engine.active() == &form ? engine.focus() : nullptr; };
        // When the form is not active or has no focused control, and none of its controls can take
        // the focus, the form gets the key event first; the focus is then looked up again.
        if (!focusOnForm() && !engine.firstFocusable(form)) engine.userFormKey(form);
        if (engine.ended()) break;
        // A character reaches only a focused text box; with anything else focused, it goes
        // nowhere.
        if (auto* box = dynamic_cast<forms::TextBox*>(focusOnForm())) engine.userTextChanged(*box, box->text() + ch);
    }
}

void type(Subject& subject, Words& words) {
    const auto target = words.word("FORM or FORM.CONTROL");
    const auto text = words.text();
    Engine& engine = subject.engine();
    // A target without a dot names a form, so the keys go wherever the form's focus sends them.
    if (target.find('.') == std::string_view::npos) return typeOnForm(engine, formNamed(engine, target), text);
    auto& box = controlOfKind<forms::TextBox>(engine, target, "a text box");
    activateFirst(engine, box.parent());
    // Each key stroke adds to what the box holds by then: a Change handler may have rewritten it.
    for (const auto& ch : characters(text)) {
        if (engine.ended()) break;
        engine.userTextChanged(box, box.text() + ch);
    }
}

void clear(Subject& subject, Words& words) {
    const auto target = words.word("FORM.CONTROL");
    words.end();
    Engine& engine = subject.engine();
    auto& box = controlOfKind<forms::TextBox>(engine, target, "a text box");
    activateFirst(engine, box.parent());
    // An already empty box gets no change event.
    if (!box.text().empty()) engine.userTextChanged(box, "");
}

void scroll(Subject& subject, Words& words) {
    const auto target = words.word("FORM.CONTROL");
    const auto valueWord = words.word("value N");
    words.end();
    Engine& engine = subject.engine();
    auto& bar = controlOfKind<forms::HScrollBar>(engine, target, "a scroll bar");
    // Values outside -32768..32767 are rejected before any event is sent, and a value equal to the
    // current one sends none.
    const int value = static_cast<int>(parseInteger(valueWord, "value", -32768, 32767));
    activateFirst(engine, bar.parent());
    if (bar.value() != value) engine.userScroll(bar, value);
}

void move(Subject& subject, Words& words) {
    const auto target = words.word("FORM or FORM.CONTROL");
    const auto countWord = words.optionalWord();
    words.end();
    Engine& engine = subject.engine();
    Form* form = nullptr;
    Control* over = nullptr;
    if (target.find('.') == std::string_view::npos) {
        form = &formNamed(engine, target);
    } else {
        // For a control target, the pointer moves over that control on its parent form. For a form
        // alone, over stays null.
        over = &pointableControl(engine, target);
        form = &over->parent();
    }
    // A count of 0 is allowed and moves nothing; with no count given, there is one move.
    const long long count = countWord ? parseInteger(*countWord, "count", 0, kMaxMoves) : 1;
    for (long long i = 0; i < count && !engine.ended(); ++i) engine.userMouseMove(*form, over);
}

void mousedown(Subject& subject, Words& words) {
    const auto target = words.word("FORM");
    const auto buttonWord = words.word("button B");
    words.end();
    Engine& engine = subject.engine();
    Form& form = formNamed(engine, target);
    const long long button = parseInteger(buttonWord, "button", 1, 4);
    // The parser accepts 1 to 4, and 3 is refused here, which leaves 1, 2 and 4.
    if (button == 3) throw LineError{"bad button '3': 1 left, 2 right, 4 middle"};
    activateFirst(engine, form);
    engine.userMouseDown(form, static_cast<int>(button));
}

void dblclick(Subject& subject, Words& words) {
    const auto target = words.word("FORM");
    words.end();
    Engine& engine = subject.engine();
    Form& form = formNamed(engine, target);
    activateFirst(engine, form);
    engine.userDblClick(form);
}

void menu(Subject& subject, Words& words) {
    const auto target = words.word("FORM.ITEM");
    words.end();
    Engine& engine = subject.engine();
    // A menu item is chosen without activating its form first.
    auto& item = controlOfKind<forms::Menu>(engine, target, "a menu item");
    engine.userMenu(item);
}

void activate(Subject& subject, Words& words) {
    const auto target = words.word("FORM");
    words.end();
    Engine& engine = subject.engine();
    // Unlike activateFirst, this sends the activation even when the form is already active or
    // hidden.
    engine.userActivate(formNamed(engine, target));
}

void close(Subject& subject, Words& words) {
    const auto target = words.word("FORM");
    words.end();
    Engine& engine = subject.engine();
    Form& form = formNamed(engine, target);
    activateFirst(engine, form);
    engine.userClose(form);
}

void wait(Subject& subject, Words& words) {
    const auto msWord = words.word("milliseconds MS");
    words.end();
    const long long ms = parseInteger(msWord, "milliseconds", 0, kMaxWaitMs);
    // The wait moves the backend's clock forward by the given time rather than sleeping.
    subject.backend().advance(subject.engine(), ms);
}

void key(Subject& subject, Words& words) {
    const auto target = words.word("FORM.CONTROL");
    const auto keyWord = words.word("key (Enter, Tab, BackTab, Up, Down, Left or Right)");
    words.end();
    Engine& engine = subject.engine();
    Control& control = controlNamed(engine, target);
    forms::Key pressed{};
    if (keyWord == "Enter") pressed = forms::Key::Enter;
    else if (keyWord == "Tab") pressed = forms::Key::Tab;
    else if (keyWord == "BackTab") pressed = forms::Key::BackTab;
    else if (keyWord == "Up") pressed = forms::Key::Up;
    else if (keyWord == "Down") pressed = forms::Key::Down;
    else if (keyWord == "Left") pressed = forms::Key::Left;
    else if (keyWord == "Right") pressed = forms::Key::Right;
    else throw LineError{"unknown key '" + std::string(keyWord) + "' (Enter, Tab, BackTab, Up, Down, Left or Right)"};
    activateFirst(engine, control.parent());
    engine.userKey(control, pressed);
}

// The array's size must match the number of entries, so adding an action means raising the count.
constexpr std::array<std::pair<std::string_view, Action>, 12> kActions{{
    {"click", click},
    {"type", type},
    {"clear", clear},
    {"scroll", scroll},
    {"move", move},
    {"mousedown", mousedown},
    {"dblclick", dblclick},
    {"menu", menu},
    {"activate", activate},
    {"close", close},
    {"wait", wait},
    {"key", key},
}};

}  // namespace

// An exact, case-sensitive match over the table; an unknown name gives nullptr.
Action findAction(std::string_view instruction) {
    for (const auto& [name, action] : kActions)
        if (name == instruction) return action;
    return nullptr;
}

}  // namespace scenario
