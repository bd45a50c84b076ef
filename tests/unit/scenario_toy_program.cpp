/*
 * Two small forms and a Subject that hosts them let the scenario runner's tests drive a program
 * and check what happened. Each event handler bumps a counter or appends to a log on its form.
 * variable() hands those values back as text by name, so a scenario can read them after sending
 * input. ToySubject owns a headless backend and an engine and registers both forms. start() shows
 * Panel with its tag set from Command().
 */
#include "scenario_toy_program.h"

#include <stdexcept>

#include "forms/text.h"

namespace scenario::toy {
namespace {

using namespace forms;

// Counts its own activations; Command1 only hides the form through setVisible(false) and does not
// unload it.
class Other : public Form {
public:
    explicit Other(Engine& engine) : Form(engine, "Other") {
        Command1.Click = [this] { setVisible(false); };
    }
    TextBox Text1{*this, "Text1"};
    CommandButton Command1{*this, "Command1"};
    int activations = 0;

    void Form_Activate() override { ++activations; }
    // Answers only "Activations"; every other name gives nullopt, so the runner can tell a name it
    // doesn't know from a value that is empty.
    std::optional<std::string> variable(std::string_view name) const override {
        if (name == "Activations") return std::to_string(activations);
        return std::nullopt;
    }

protected:
    // Puts Text1 first and Command1 second in tab order.
    void design() override {
        setBorderStyle(BorderStyle::FixedToolWindow);
        setClientSize(1500, 900);
        Text1.setTabIndex(0);
        Command1.setTabIndex(1);
    }
};

class Panel : public Form {
public:
    explicit Panel(Engine& engine) : Form(engine, "Panel") {
        // Appends the whole current text in brackets on each change: if the text becomes "a" and
        // then "ab", Log reads "[a][ab]".
        Text1.Change = [this] {
            ++changes;
            log += "[" + Text1.text() + "]";
        };
        // Typing a '#' wipes the box: what is typed next goes onto the wiped box.
        Text2.Change = [this] {
            // If setText("") raises Change again, LastChar of the empty text is "", so the handler
            // does not clear the box a second time.
            if (LastChar(Text2.text()) == "#") Text2.setText("");
        };
        Command1.Click = [this] { ++clicks; };
        Command1.MouseMove = [this] { ++buttonMoves; };
        Command2.Click = [] { End(); };
        // Shows Other through form<Other>(); Other has no other way in from this form.
        Command5.Click = [this] { form<Other>().Show(); };
        Command6.Click = [this] { lockDesktop(); };
        Command7.Click = [] { MsgBox("hello there"); };
        // Lets a scenario check how the runtime treats an exception that escapes a handler.
        Command8.Click = [] { throw std::runtime_error("boom"); };
        HScroll1.Change = [this] { ++scrolls; };
        Timer1.TimerEvent = [this] { ++ticks; };
        Item1.Click = [this] { ++chosen; };
        // PopMenu holds Item1 and the "-" Separator; Form_MouseDown opens it with PopupMenu.
        PopMenu.addItem(Item1);
        PopMenu.addItem(Separator);
    }

    TextBox Text1{*this, "Text1"};
    TextBox Text2{*this, "Text2"};
    CommandButton Command1{*this, "Command1"};
    CommandButton Command2{*this, "Command2"};
    CommandButton Command3{*this, "Command3"};
    CommandButton Command4{*this, "Command4"};
    CommandButton Command5{*this, "Command5"};
    CommandButton Command6{*this, "Command6"};
    CommandButton Command7{*this, "Command7"};
    CommandButton Command8{*this, "Command8"};
    CheckBox Check1{*this, "Check1"};
    OptionButton Option1{*this, "Option1"};
    OptionButton Option2{*this, "Option2"};
    HScrollBar HScroll1{*this, "HScroll1"};
    Timer Timer1{*this, "Timer1"};
    Label Label1{*this, "Label1"};
    Menu PopMenu{*this, "PopMenu"};
    Menu Item1{*this, "Item1"};
    Menu Separator{*this, "Separator"};

    int loads = 0, activations = 0, changes = 0, clicks = 0, buttonMoves = 0, moves = 0;
    int lastButton = 0, dblClicks = 0, scrolls = 0, ticks = 0, chosen = 0, unloads = 0;
    std::string log;
    double screenWidth = 0;

    void Form_Load() override {
        ++loads;
        // Taken once per load, so ScreenWidth shows the screen width at the most recent Form_Load.
        screenWidth = Screen.Width();
    }
    void Form_Activate() override { ++activations; }
    void Form_MouseMove(int, int, double, double) override { ++moves; }
    void Form_MouseDown(int button, int, double, double) override {
        lastButton = button;
        // Only button code 2 opens the popup; every press still records its code in LastButton.
        if (button == 2) PopupMenu(PopMenu);
    }
    void Form_DblClick() override { ++dblClicks; }
    void Form_Unload(int&) override { ++unloads; }

    std::optional<std::string> variable(std::string_view name) const override {
        if (name == "Loads") return std::to_string(loads);
        if (name == "Activations") return std::to_string(activations);
        if (name == "Changes") return std::to_string(changes);
        if (name == "Log") return log;
        if (name == "Clicks") return std::to_string(clicks);
        if (name == "ButtonMoves") return std::to_string(buttonMoves);
        if (name == "Moves") return std::to_string(moves);
        if (name == "LastButton") return std::to_string(lastButton);
        if (name == "DblClicks") return std::to_string(dblClicks);
        if (name == "Scrolls") return std::to_string(scrolls);
        if (name == "Ticks") return std::to_string(ticks);
        if (name == "Chosen") return std::to_string(chosen);
        if (name == "Unloads") return std::to_string(unloads);
        // Formatted rather than printed with to_string, so a whole width such as 14380 reads
        // "14380" with no fraction.
        if (name == "ScreenWidth") return FormatNumber(screenWidth);
        return std::nullopt;
    }

protected:
    void design() override {
        setBorderStyle(BorderStyle::FixedToolWindow);
        setClientSize(3000, 2000);
        setCaption("Panel");
        Text1.setTabIndex(0);
        Command1.setTabIndex(1);
        Command1.setCaption("Go");
        Command3.setVisible(false);
        Command4.setEnabled(false);
        Option1.setValue(true);
        HScroll1.setRange(0, 10, 1, 5);
        Timer1.setInterval(100);
        // Hidden at design time, so its items appear only through PopupMenu and not in a menu bar.
        PopMenu.setVisible(false);
        Item1.setCaption("Item");
        Separator.setCaption("-");
        // Runs after the two setTabIndex calls above and skips those two controls, so Text1 keeps
        // 0 and Command1 keeps 1 while every other control, the hidden Command3 and disabled
        // Command4 included, gets 5.
        for (Control* c : controls())
            if (c != &Text1 && c != &Command1) c->setTabIndex(5);
    }

private:
    // Makes a sequence of calls through the backend's user32 table: it hides the cursor, moves it
    // to (5,7), hides the window found by class name, flags the screen saver as running, and
    // raises both forms to topmost.
    void lockDesktop() {
        auto& api = engine().backend().user32();
        api.ShowCursor(0);
        api.SetCursorPos(5, 7);
        api.SetWindowPos(api.FindWindowA("Shell_TrayWnd", nullptr), 0, 0, 0, 0, 0, user32::kSwpHideWindow);
        api.SystemParametersInfoA(user32::kSpiSetScreenSaverRunning, 1, nullptr, 0);
        // kSwpNoSize | kSwpNoMove keeps Panel where it is and only changes its z-order.
        api.SetWindowPos(hWnd(), user32::kHwndTopmost, 0, 0, 0, 0, user32::kSwpNoSize | user32::kSwpNoMove);
        // Only kSwpNoSize is passed here, so Other is also moved to (0,0), unlike Panel.
        api.SetWindowPos(form<Other>().hWnd(), user32::kHwndTopmost, 0, 0, 0, 0, user32::kSwpNoSize);
    }
};

class ToySubject : public Subject {
public:
    // backend_ is declared before engine_, so it is built first and engine_ receives a backend
    // that already exists; destruction runs in reverse.
    explicit ToySubject(const SetUp& setUp) : backend_(setUp.width, setUp.height), engine_(backend_) {
        engine_.setCommandLine(setUp.commandLine);
        engine_.registerForm<Panel>("Panel");
        engine_.registerForm<Other>("Other");
    }
    Engine& engine() override { return engine_; }
    headless::HeadlessBackend& backend() override { return backend_; }
    void start() override {
        // The command line is given to the engine in the constructor, so it is in place before
        // this start-up callback reads Command().
        engine_.start([] {
            auto& panel = form<Panel>();
            panel.setTag(Command());
            panel.Show();
        });
    }
    // Only "Module1.Probe" has a value ("42"); any other path gives nullopt.
    std::optional<std::string> moduleValue(std::string_view path) override {
        if (path == "Module1.Probe") return "42";
        return std::nullopt;
    }

private:
    headless::HeadlessBackend backend_;
    Engine engine_;
};

}  // namespace

// Each call of the returned function builds a new ToySubject with its own backend and engine, so
// scenarios share no form state.
SubjectFactory factory() {
    return [](const SetUp& setUp) -> std::unique_ptr<Subject> { return std::make_unique<ToySubject>(setUp); };
}

}  // namespace scenario::toy
