/*
 * Three test forms and an EngineTest fixture give each engine test a new headless engine with the
 * forms registered. FormA records Load, Activate, Deactivate, Unload, MouseMove and several
 * control events in the shared g_log. FormB and FormC record only their load or activation events,
 * so tests can check the order of events across forms. Tests steer FormA through its std::function
 * hooks and refuseClose, and compare g_log.joined() with an expected string.
 */
#pragma once
// Small forms for testing the runtime's rules; each records what its handlers did.
#include <string>
#include <vector>

#include "forms/engine.h"
#include "forms/headless/headless_backend.h"

namespace forms::testing {

// Holds event names in arrival order; joined() puts commas between them, so
// {"A.Load","A.Activate"} gives "A.Load,A.Activate".
struct Log {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    std::string joined() const {
        std::string out;
        for (const auto& l : lines) out += (out.empty() ? "" : ",") + l;
        return out;
    }
};

// One log shared by all forms so that cross-form ordering is visible; each EngineTest clears it in
// its constructor.
inline Log g_log;

class FormA : public Form {
public:
    explicit FormA(Engine& e) : Form(e, "FormA") {
        Text1.Change = [this] { g_log.add("A.Text1_Change:" + Text1.text()); };
        Check1.Click = [this] { g_log.add("A.Check1_Click:" + std::to_string(Check1.value())); };
        Command1.Click = [this] {
            g_log.add("A.Command1_Click");
            if (onCommand1) onCommand1();
        };
        Timer1.TimerEvent = [this] { ++ticks; };
        Opt1.Click = [] { g_log.add("A.Opt1_Click"); };
        Opt2.Click = [] { g_log.add("A.Opt2_Click"); };
        Menu1.addItem(Item1);
        Menu1.addItem(Sep);
        Item1.Click = [] { g_log.add("A.Item1_Click"); };
    }
    TextBox Text1{*this, "Text1"};
    CheckBox Check1{*this, "Check1"};
    CommandButton Command1{*this, "Command1"};
    OptionButton Opt1{*this, "Opt1"};
    OptionButton Opt2{*this, "Opt2"};
    Label Label1{*this, "Label1"};
    Timer Timer1{*this, "Timer1"};
    Menu Menu1{*this, "Menu1"};
    Menu Item1{*this, "Item1"};
    Menu Sep{*this, "Sep"};

    int loads = 0;   // form-level variables survive unloads
    int ticks = 0;
    // Optional hooks called from inside the matching handlers after the log entry is added; an
    // empty function is skipped.
    std::function<void()> onLoad, onActivate, onCommand1, onUnload;
    // When true, Form_QueryUnload sets cancel to 1.
    bool refuseClose = false;

    void Form_Load() override {
        ++loads;
        g_log.add("A.Load");
        if (onLoad) onLoad();
    }
    void Form_Activate() override {
        g_log.add("A.Activate");
        if (onActivate) onActivate();
    }
    void Form_Deactivate() override { g_log.add("A.Deactivate"); }
    void Form_QueryUnload(int& cancel, UnloadMode) override {
        if (refuseClose) cancel = 1;
    }
    void Form_Unload(int&) override {
        g_log.add("A.Unload");
        if (onUnload) onUnload();
    }
    void Form_MouseMove(int, int, double, double) override { g_log.add("A.MouseMove"); }

protected:
    void design() override {
        setCaption("Form A");
        setBorderStyle(BorderStyle::FixedToolWindow);
        setClientSize(3000, 1500);
        setStartUpPosition(StartUpPosition::CenterScreen);
        Text1.setText("design");
        // The tab indices (Command1 0, Check1 1, Text1 2, Opt1 3, Opt2 4) differ from declaration
        // order, so a tab-order test cannot pass by following declaration order alone.
        Text1.setTabIndex(2);
        Check1.setValue(1);
        Check1.setTabIndex(1);
        Command1.setCaption("Go");
        Command1.setTabIndex(0);
        Opt1.setValue(true);
        Opt1.setTabIndex(3);
        Opt2.setTabIndex(4);
        Label1.setCaption("label");
        // Disabled at design, so ticks stays 0 until a test enables Timer1.
        Timer1.setEnabled(false);
        Timer1.setInterval(100);
        Menu1.setVisible(false);
        Item1.setCaption("Item");
        Sep.setCaption("-");
    }
};

class FormB : public Form {
public:
    explicit FormB(Engine& e) : Form(e, "FormB") {}
    std::function<void()> onActivate, onDeactivate;
    void Form_Load() override { g_log.add("B.Load"); }
    void Form_Activate() override {
        g_log.add("B.Activate");
        if (onActivate) onActivate();
    }
    void Form_Deactivate() override {
        g_log.add("B.Deactivate");
        if (onDeactivate) onDeactivate();
    }

protected:
    void design() override {
        // Starts maximized, which a test can compare against the 7155 x 5700 client size set at
        // design.
        setWindowState(vbMaximized);
        setClientSize(7155, 5700);
    }
};

class FormC : public Form {
public:
    explicit FormC(Engine& e) : Form(e, "FormC") {}
    void Form_Activate() override { g_log.add("C.Activate"); }
    void Form_Deactivate() override { g_log.add("C.Deactivate"); }

protected:
    void design() override { setClientSize(1000, 1000); }
};

// A fresh engine on a headless backend for every test.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        g_log.lines.clear();
        engine.registerForm<FormA>("FormA");
        engine.registerForm<FormB>("FormB");
        engine.registerForm<FormC>("FormC");
    }
    FormA& a() { return engine.instance<FormA>(); }
    FormB& b() { return engine.instance<FormB>(); }
    FormC& c() { return engine.instance<FormC>(); }
    // Returns "none" when no form is active, so tests can compare a string in every case.
    std::string activeName() const {
        Form* f = engine.active();
        return f ? f->name() : "none";
    }

    // Declared before engine so the backend exists when Engine is built from it.
    headless::HeadlessBackend backend{1024, 768};
    Engine engine{backend};
};

}  // namespace forms::testing
