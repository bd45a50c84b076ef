// The scenario runner against a small program of its own: what each line does, what it
// prints, and that a file's mistakes are reported rather than crashing the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runner.h"
#include "scenario_toy_program.h"

namespace scenario {
namespace {

// Holds whether the script passed, together with everything the runner printed for it.
struct Outcome {
    bool passed;
    std::string output;
};

// Each call runs the script under the name "t.scn" on a program newly made by the toy factory, so
// no state passes from one call to the next.
Outcome run(std::string_view script) {
    std::ostringstream out;
    const bool passed = runScenario("t.scn", script, toy::factory(), out);
    return {passed, out.str()};
}

// Every line of the script must hold; on failure the runner's own report says which.
void expectPasses(std::string_view script) {
    // A passing script prints nothing at all; any output shows up in the failure message.
    const auto outcome = run(script);
    EXPECT_TRUE(outcome.passed) << outcome.output;
    EXPECT_EQ(outcome.output, "");
}

// Covers each kind of path: program state, active window, focus, message box, form and control
// properties, counters, a module variable and the desktop. Other.Loaded reads False both before
// and after the other reads, so reading never loads a form.
TEST(ScenarioRunner, ReadsEveryKindOfPathWithoutLoading) {
    expectPasses(
        "start\n"
        "expect program running\n"
        "expect active Panel\n"
        "expect focus Panel.Text1\n"
        "expect msgbox\n"
        "expect Panel.Loaded True\n"
        "expect Other.Loaded False\n"
        "expect Panel.Caption Panel\n"
        "expect Panel.Visible True\n"
        "expect Panel.Width 3090\n"
        "expect Panel.ScaleHeight 2000\n"
        "expect Panel.Command1.Caption Go\n"
        "expect Panel.Command3.Visible False\n"
        "expect Panel.Option1.Value True\n"
        "expect Panel.Timer1.Interval 100\n"
        "expect Panel.Item1.Checked False\n"
        "expect Panel.Loads 1\n"
        "expect Module1.Probe 42\n"
        "expect desktop.cursor 0\n"
        "expect desktop.cursorpos 512 384\n"
        "expect desktop.taskbar shown\n"
        "expect desktop.saver off\n"
        "expect desktop.topmost none\n"
        // Reading a loaded flag did not load the form.
        "expect Other.Loaded False\n");
}

// Screen 800 by 600 gives a ScreenWidth of 12000 and a pointer starting at half of each, 400 and
// 300. The later cmdline replaces the earlier one, and its text reaches Tag as written, with the
// leading and trailing blanks, quotes and backslashes kept.
TEST(ScenarioRunner, SetUpReachesTheProgram) {
    expectPasses(
        "screen 800 600\n"
        "cmdline first\n"
        "cmdline  a \"b\"\\c\\ \n"
        "start\n"
        "expect Panel.ScreenWidth 12000\n"
        "expect desktop.cursorpos 400 300\n"
        "expect Panel.Tag  a \"b\"\\c\\ \n");
    // A cmdline with no text gives an empty Tag.
    expectPasses("cmdline\nstart\nexpect Panel.Tag\n");
}

// Each failing check is printed with its line number, and the checks after it still run. An empty
// expected value is compared as empty, and a trailing blank in the expected value is part of it,
// so the caption check with the extra blank fails.
TEST(ScenarioRunner, FailedChecksArePrintedAndTheFileGoesOn) {
    const auto outcome = run(
        "start\n"
        "expect active Other\n"
        "expect Panel.Text1.Text x\n"
        "expect Panel.Caption\n"
        "expect Panel.Caption Panel\n"
        "expect Panel.Caption Panel \n"
        "click Panel.Command1\n"
        "expect Panel.Clicks 2\n");
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(outcome.output,
              "t.scn:2: expected Other, got Panel\n"
              "t.scn:3: expected x, got \n"
              "t.scn:4: expected , got Panel\n"
              "t.scn:6: expected Panel , got Panel\n"
              "t.scn:8: expected 2, got 1\n");
}

TEST(ScenarioRunner, PrintWritesTheValueAndDoesNotFail) {
    // The blank line still counts, so the print lines are reported as 3 and 4; print never makes
    // the file fail.
    const auto outcome = run("start\n\nprint Panel.Caption\nprint desktop.cursorpos\n");
    EXPECT_TRUE(outcome.passed);
    EXPECT_EQ(outcome.output, "t.scn:3: Panel\nt.scn:4: 512 384\n");
}

// Each faulty line is reported as an error and makes the file fail without stopping it. The error
// messages are matched in full.
TEST(ScenarioRunner, LinesItCannotCarryOutAreErrorsAndTheFileGoesOn) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"bogus", "unknown instruction 'bogus'"},
        {"Click Panel.Command1", "unknown instruction 'Click'"},
        {"click Nope.Command1", "unknown form 'Nope'"},
        {"click Panel", "expected FORM.CONTROL, got 'Panel'"},
        {"click Panel.Nope", "Panel has no control 'Nope'"},
        {"click Panel.Item1", "Panel.Item1 is a menu item: choose it with menu"},
        {"click Panel.Timer1", "Panel.Timer1 is a timer"},
        {"click", "missing FORM.CONTROL"},
        {"click  Panel.Command1", "missing FORM.CONTROL (words are separated by single blanks)"},
        {"click Panel.Command1 twice", "unexpected 'twice' at the end of the line"},
        {"type Panel.Command1 x", "Panel.Command1 is not a text box"},
        {"clear Panel.Check1", "Panel.Check1 is not a text box"},
        {"scroll Panel.Text1 3", "Panel.Text1 is not a scroll bar"},
        {"scroll Panel.HScroll1 abc", "bad value 'abc': not a whole number"},
        {"scroll Panel.HScroll1 +3", "bad value '+3': not a whole number"},
        {"scroll Panel.HScroll1", "missing value N"},
        {"move Panel -1", "bad count '-1': must be 0 to 100000"},
        {"move Panel 2x", "bad count '2x': not a whole number"},
        {"move Nope", "unknown form 'Nope'"},
        {"mousedown Panel 3", "bad button '3': 1 left, 2 right, 4 middle"},
        {"mousedown Panel 0", "bad button '0': must be 1 to 4"},
        {"menu Panel.Command1", "Panel.Command1 is not a menu item"},
        {"key Panel.Text1 Escape", "unknown key 'Escape' (Enter, Tab, BackTab, Up, Down, Left or Right)"},
        {"wait -5", "bad milliseconds '-5': must be 0 to 86400000"},
        {"wait", "missing milliseconds MS"},
        {"screen 800 600", "screen after start: set-up comes before start"},
        {"cmdline x", "cmdline after start: set-up comes before start"},
        {"start", "the program has already started"},
        {"print", "missing PATH"},
        {"print Panel.Caption x", "unexpected 'x' at the end of the line"},
        {"expect", "missing PATH"},
        {"expect nowhere x", "unknown path 'nowhere'"},
        {"expect Panel.Nope 1", "Panel has no property, variable or control 'Nope'"},
        {"expect Panel.Text1 x", "'Panel.Text1' is a control: name one of its properties"},
        {"expect Panel.Text1.Nope x", "Panel.Text1 has no property 'Nope'"},
        {"expect Panel.Text1.Text.More x", "Panel.Text1 has no property 'Text.More'"},
        {"expect Panel. x", "Panel has no property, variable or control ''"},
        {"expect Other.Visible False", "Other is not loaded"},
        {"expect Other.Text1.Text", "Other is not loaded"},
        {"expect desktop.nope x", "unknown path 'desktop.nope' (desktop has cursor, cursorpos, taskbar, saver, topmost)"},
        {"expect Module1.Nope x", "unknown path 'Module1.Nope'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The check after the faulty line still runs: the file goes on.
        const auto outcome = run(std::string("start\n") + c.line + "\nexpect Panel.Clicks 9\n");
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.output, std::string("t.scn:2: error: ") + c.message +
                                      "\nt.scn:3: expected 9, got 0\n");
    }
}

// An error met before the program starts skips the rest of the file, so the failing check on the
// third line is never reported.
TEST(ScenarioRunner, AnErrorBeforeStartSkipsTheRestOfTheFile) {
    const char* lines[][2] = {
        {"click Panel.Command1", "the program has not started: start comes first"},
        {"expect program running", "the program has not started: start comes first"},
        {"screen 0 600", "bad width '0': must be 1 to 65535"},
        {"screen 800", "missing height H"},
        {"sceen 800 600", "unknown instruction 'sceen'"},
        {"start now", "unexpected 'now' at the end of the line"},
    };
    for (const auto& [line, message] : lines) {
        SCOPED_TRACE(line);
        // The line under test is the file's first line, with start and a failing check after it.
        const auto outcome = run(std::string(line) + "\nstart\nexpect active Other\n");
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.output, std::string("t.scn:1: error: ") + message + " (the rest of the file is skipped)\n");
    }
}

// Once Command2 has ended the program, actions are errors but checks still run. The caption check
// fails with an error because Panel is unloaded, not with an expected-versus-got report.
TEST(ScenarioRunner, AfterTheEndEveryActionIsAnErrorAndChecksStillRun) {
    const auto outcome = run(
        "start\n"
        "click Panel.Command2\n"
        "expect program ended\n"
        "expect active none\n"
        "expect Panel.Loaded False\n"
        "click Panel.Command1\n"
        "wait 10\n"
        "move Panel\n"
        "expect Panel.Caption Panel\n");
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(outcome.output,
              "t.scn:6: error: the program has ended\n"
              "t.scn:7: error: the program has ended\n"
              "t.scn:8: error: the program has ended\n"
              "t.scn:9: error: Panel is not loaded\n");
}

// Of the three button clicks, only one reaches a Click count, and Command3 is hidden. Clicking the
// check box twice toggles it from 1 to 0. Clicking Option2 clears Option1 and moves the focus to
// Option2.
TEST(ScenarioRunner, ClicksReachOnlyWhatTheUserCouldClick) {
    expectPasses(
        "start\n"
        "click Panel.Command1\n"
        "click Panel.Command3\n"
        "click Panel.Command4\n"
        "expect Panel.Clicks 1\n"
        "click Panel.Check1\n"
        "expect Panel.Check1.Value 1\n"
        "click Panel.Check1\n"
        "expect Panel.Check1.Value 0\n"
        "click Panel.Option2\n"
        "expect Panel.Option1.Value False\n"
        "expect Panel.Option2.Value True\n"
        "expect focus Panel.Option2\n"
        // Other is not loaded: clicking it does nothing and loads nothing.
        "click Other.Command1\n"
        "expect Other.Loaded False\n");
}

// "a\xC3\xA9 b" is four characters (a, é, blank, b), so four changes are logged, each with the
// text as it stands after that stroke. "\xFFz" adds two more changes, for 6. An empty type adds
// none. Clearing adds one change, and clearing an empty box adds none.
TEST(ScenarioRunner, TypingIsOneChangePerCharacter) {
    expectPasses(
        "start\n"
        "type Panel.Text1 a\xC3\xA9 b\n"
        "expect Panel.Changes 4\n"
        "expect Panel.Log [a][a\xC3\xA9][a\xC3\xA9 ][a\xC3\xA9 b]\n"
        "expect Panel.Text1.Text a\xC3\xA9 b\n"
        // A stray byte is one character of its own.
        "type Panel.Text1 \xFFz\n"
        "expect Panel.Changes 6\n"
        "type Panel.Text1\n"
        "expect Panel.Changes 6\n"
        "clear Panel.Text1\n"
        "expect Panel.Changes 7\n"
        "expect Panel.Text1.Text\n"
        "clear Panel.Text1\n"
        "expect Panel.Changes 7\n"
        // Each key stroke lands on what the box holds by then.
        "type Panel.Text2 ab#cd\n"
        "expect Panel.Text2.Text cd\n"
        // TEXT is taken as it stands, blanks included.
        "type Panel.Text1  x \n"
        "expect Panel.Text1.Text  x \n");
}

// Scrolling to the value the bar already holds counts no new scroll. Moves go 3 + 1 + 0 = 4: a
// bare move counts as one, and a count of 0 counts none. Moves over a button are counted apart
// from the form's. A menu item is chosen only after a right-button press on Panel, and only once
// per press.
TEST(ScenarioRunner, ScrollMovesPointerButtonsAndMenus) {
    expectPasses(
        "start\n"
        "scroll Panel.HScroll1 3\n"
        "scroll Panel.HScroll1 3\n"
        "expect Panel.Scrolls 1\n"
        "expect Panel.HScroll1.Value 3\n"
        "move Panel 3\n"
        "move Panel\n"
        "move Panel 0\n"
        "expect Panel.Moves 4\n"
        "move Panel.Command1 2\n"
        "expect Panel.ButtonMoves 2\n"
        "expect Panel.Moves 4\n"
        "dblclick Panel\n"
        "expect Panel.DblClicks 1\n"
        "mousedown Panel 4\n"
        "expect Panel.LastButton 4\n"
        // With no menu open, choosing an item does nothing.
        "menu Panel.Item1\n"
        "expect Panel.Chosen 0\n"
        "mousedown Panel 2\n"
        "menu Panel.Item1\n"
        "expect Panel.Chosen 1\n"
        "menu Panel.Item1\n"
        "expect Panel.Chosen 1\n");
}

// Tab moves the focus on to Command1, and Enter on a button clicks it. With Timer1 at 100 ms, 99
// ms gives no tick, and 99 + 151 = 250 ms gives two. Waiting 0 ms adds none.
TEST(ScenarioRunner, KeysTimeAndMessageBoxes) {
    expectPasses(
        "start\n"
        "key Panel.Text1 Tab\n"
        "expect focus Panel.Command1\n"
        "key Panel.Command1 Enter\n"
        "expect Panel.Clicks 1\n"
        "wait 99\n"
        "expect Panel.Ticks 0\n"
        "wait 151\n"
        "expect Panel.Ticks 2\n"
        "wait 0\n"
        "expect Panel.Ticks 2\n"
        "click Panel.Command7\n"
        "expect msgbox hello there\n");
}

// Command5 and Command6 leave the pointer hidden at 5, 7, the taskbar hidden, the saver on, and
// Other and Panel topmost, listed in that order.
TEST(ScenarioRunner, DesktopStateAsTheProgramLeftIt) {
    expectPasses(
        "start\n"
        "click Panel.Command5\n"
        "click Panel.Command6\n"
        "expect desktop.cursor -1\n"
        "expect desktop.cursorpos 5 7\n"
        "expect desktop.taskbar hidden\n"
        "expect desktop.saver on\n"
        "expect desktop.topmost Other Panel\n"
        // A closed window is no longer on the screen, topmost or not.
        "close Other\n"
        "expect desktop.topmost Panel\n");
}

// Clicks, activate and type bring a shown form to the front and count an activation; moves and
// waits do not. Other's count rises from 2 to 3 across the clicks on it, made after it is hidden,
// and Panel stays active.
TEST(ScenarioRunner, ActionsOnAShownFormActivateItFirst) {
    expectPasses(
        "start\n"
        "expect Panel.Activations 1\n"
        "click Panel.Command5\n"
        "expect active Other\n"
        "expect Other.Activations 1\n"
        // Pointer moves, menus and time do not bring a window to the front.
        "move Panel 2\n"
        "wait 10\n"
        "expect active Other\n"
        "click Panel.Command1\n"
        "expect active Panel\n"
        "expect Panel.Activations 2\n"
        "expect Panel.Clicks 1\n"
        "activate Other\n"
        "expect active Other\n"
        "expect Other.Activations 2\n"
        "type Panel.Text1 q\n"
        "expect active Panel\n"
        "expect Panel.Activations 3\n"
        // An action on a hidden form neither activates it nor errs.
        "click Other.Command1\n"
        "expect Other.Visible False\n"
        "click Other.Command1\n"
        "expect active Panel\n"
        "expect Other.Activations 3\n");
}

// Closing Other leaves Panel active; closing Panel, the last form, unloads it once and ends the
// program.
TEST(ScenarioRunner, ClosingTheLastFormEndsTheProgram) {
    expectPasses(
        "start\n"
        "click Panel.Command5\n"
        "close Other\n"
        "expect Other.Loaded False\n"
        "expect active Panel\n"
        "close Panel\n"
        "expect Panel.Unloads 1\n"
        "expect program ended\n");
}

// Comments, blank and indented lines and CRLF endings all count as lines, and an indented start is
// accepted. A last line without a newline is still read, and the failure on it is numbered 8.
TEST(ScenarioRunner, LinesAreCountedAsTheFileHasThem) {
    // Comments, blank and indented lines, CRLF endings and a last line without a newline.
    const auto outcome = run(
        "# a comment\r\n"
        "   # an indented comment\r\n"
        "\r\n"
        " \t \n"
        "  start\r\n"
        "expect Panel.Caption Panel\r\n"
        "expect Panel.Text1.Text\r\n"
        "expect active Other");
    EXPECT_EQ(outcome.output, "t.scn:8: expected Other, got Panel\n");
}

TEST(ScenarioRunner, AFaultInTheProgramStopsTheFileWithoutCrashing) {
    // Command8 makes the program fail with "boom"; the runner reports it and skips the rest of the
    // file instead of crashing.
    const auto outcome = run("start\nclick Panel.Command8\nexpect active Other\n");
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(outcome.output, "t.scn:2: error: the program failed: boom (the rest of the file is skipped)\n");
}

// An empty file, a file with only comments and blank lines, and a file with only set-up all pass
// with no output, even though the program is never started.
TEST(ScenarioRunner, EmptyFilesAndSetUpOnlyFilesPass) {
    expectPasses("");
    expectPasses("# nothing to do\n\n");
    expectPasses("screen 640 480\ncmdline x\n");
}

}  // namespace
}  // namespace scenario
