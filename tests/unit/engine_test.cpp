// The runtime's rules, each shown through behaviour on small test forms.
#include <gtest/gtest.h>

#include "test_forms.h"

namespace forms::testing {
namespace {

// A is not loaded yet, so setting Text1 runs Load first. Load still sees the design text, and only
// then does the assignment fire Change with "new". The form ends up loaded once and not shown.
TEST_F(EngineTest, TouchingAControlLoadsTheFormHiddenBeforeTheStatementGoesOn) {
    a().onLoad = [this] { g_log.add("text during load:" + a().Text1.Text()); };
    engine.start([this] {
        EXPECT_FALSE(a().loaded());
        a().Text1.setText("new");
        g_log.add("after:" + a().Text1.Text());
    });
    EXPECT_EQ(g_log.joined(), "A.Load,text during load:design,A.Text1_Change:new,after:new");
    EXPECT_TRUE(a().loaded());
    EXPECT_FALSE(a().visible());
    EXPECT_EQ(a().loads, 1);
}

// Unloading A throws away the control values "typed" and 0. Loading it again restores "design" and
// 1, while the form's own counter goes on from 1 to 2.
TEST_F(EngineTest, ControlsComeBackFromDesignAtEveryLoadWhileFormVariablesSurvive) {
    engine.start([this] {
        a().Text1.setText("typed");
        a().Check1.setValue(0);
        a().Show();
        b().Tag();  // keeps the program running once A is closed
    });
    engine.userClose(a());
    ASSERT_FALSE(a().loaded());
    engine.start([this] { a().Show(); });
    EXPECT_EQ(a().Text1.text(), "design");
    EXPECT_EQ(a().Check1.value(), 1);
    EXPECT_EQ(a().loads, 2);
}

// Assigning the values the controls already hold logs nothing. Check1 going from 0 to 2 still
// fires Click, so 2 counts as a different value from 0.
TEST_F(EngineTest, AssignmentRunsChangeAndClickOnlyWhenTheValueDiffers) {
    engine.start([this] {
        a().Text1.setText("design");
        a().Check1.setValue(1);
        a().Text1.setText("x");
        a().Check1.setValue(0);
        a().Check1.setValue(2);
    });
    EXPECT_EQ(g_log.joined(), "A.Load,A.Text1_Change:x,A.Check1_Click:0,A.Check1_Click:2");
}

// Show loads B at once, but Deactivate and Activate wait until the running handler has returned,
// both in start-up and in a click.
TEST_F(EngineTest, ActivationIsDeliveredAfterTheHandlerThatCausedIt) {
    engine.start([this] {
        a().Show();
        g_log.add("still in start-up");
    });
    EXPECT_EQ(g_log.joined(), "A.Load,still in start-up,A.Activate");
    EXPECT_EQ(activeName(), "FormA");

    g_log.lines.clear();
    a().onCommand1 = [this] {
        b().Show();
        g_log.add("handler goes on");
    };
    engine.userClick(a().Command1);
    EXPECT_EQ(g_log.joined(), "A.Command1_Click,B.Load,handler goes on,A.Deactivate,B.Activate");
    EXPECT_EQ(activeName(), "FormB");
}

TEST_F(EngineTest, ActivationFollowsHandlersThatKeepChangingTheTarget) {
    // The activated form hides itself and shows another: the old one is deactivated, the new one activated.
    b().onActivate = [this] {
        b().Hide();
        c().Show();
    };
    engine.start([this] { a().Show(); });
    g_log.lines.clear();
    engine.start([this] { b().Show(); });
    // B's Activate handler runs to its end before the switch it caused is delivered, so B is
    // deactivated after its own activation.
    EXPECT_EQ(g_log.joined(), "B.Load,A.Deactivate,B.Activate,B.Deactivate,C.Activate");
    EXPECT_EQ(activeName(), "FormC");
}

// Forms are shown in the order A, C, B. Hiding B hands activation to C, hiding C hands it to A,
// and hiding A leaves none.
TEST_F(EngineTest, HidingTheActiveFormHandsActivationToTheMostRecentShownOne) {
    engine.start([this] { a().Show(); });
    engine.start([this] { c().Show(); });
    engine.start([this] { b().Show(); });
    g_log.lines.clear();
    engine.start([this] { b().Hide(); });
    EXPECT_EQ(activeName(), "FormC");
    engine.start([this] { c().Hide(); });
    EXPECT_EQ(activeName(), "FormA");
    EXPECT_EQ(g_log.joined(), "B.Deactivate,C.Activate,C.Deactivate,A.Activate");
    engine.start([this] { a().Hide(); });
    EXPECT_EQ(activeName(), "none");
}

// With refuseClose set, the close leaves A loaded and adds no line to the log. The second close
// unloads A, and with no other form loaded the program ends and the atEnd hook runs.
TEST_F(EngineTest, ClosingRunsUnloadThenDestroysAndTheLastFormEndsTheProgram) {
    bool endHookRan = false;
    engine.atEnd([&] { endHookRan = true; });
    engine.start([this] { a().Show(); });
    a().refuseClose = true;
    engine.userClose(a());
    EXPECT_TRUE(a().loaded());
    a().refuseClose = false;
    engine.userClose(a());
    EXPECT_FALSE(a().loaded());
    EXPECT_TRUE(engine.ended());
    EXPECT_TRUE(endHookRan);
    EXPECT_EQ(g_log.joined(), "A.Load,A.Activate,A.Unload");
}

// B is loaded but hidden, so the program keeps running with no active form.
TEST_F(EngineTest, TheProgramRunsWhileAnyFormIsLoadedEvenHidden) {
    engine.start([this] {
        a().Show();
        b().Tag();
    });
    engine.userClose(a());
    EXPECT_FALSE(engine.ended());
    EXPECT_EQ(activeName(), "none");
}

// End stops at once. B's pending activation never arrives, neither form logs an Unload, and both
// are unloaded. The hook runs exactly once, and a later click does nothing.
TEST_F(EngineTest, EndStopsAtOnceAndGivesEveryHookItsTurn) {
    int hooks = 0;
    engine.atEnd([&] { ++hooks; });
    engine.start([this] { a().Show(); });
    a().onCommand1 = [this] {
        b().Show();  // its activation must never come
        End();
    };
    engine.userClick(a().Command1);
    EXPECT_TRUE(engine.ended());
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(g_log.joined(), "A.Load,A.Activate,A.Command1_Click,B.Load");
    EXPECT_FALSE(a().loaded());
    EXPECT_FALSE(b().loaded());
    engine.userClick(a().Command1);  // nothing runs after the end
    EXPECT_EQ(g_log.joined(), "A.Load,A.Activate,A.Command1_Click,B.Load");
}

// End inside A's Unload still unloads B, which is only loaded and hidden.
TEST_F(EngineTest, EndInsideUnloadEndsWithoutDestroyingTwice) {
    a().onUnload = [] { End(); };
    engine.start([this] {
        a().Show();
        b().Tag();
    });
    engine.userClose(a());
    EXPECT_TRUE(engine.ended());
    EXPECT_FALSE(b().loaded());
}

// The tick counts match a 100 ms interval: 99 ms gives none, 1 ms more gives the first. Enabling
// again does not restart the count, so 100 ms later there are 2, and after 1000 more there are 12.
// Disabling the timer stops the ticks.
TEST_F(EngineTest, TimersRunOnTheVirtualClockWhileEnabledShownOrHidden) {
    engine.start([this] { a().Timer1.setEnabled(true); });  // loaded hidden
    backend.advance(engine, 99);
    EXPECT_EQ(a().ticks, 0);
    backend.advance(engine, 1);
    EXPECT_EQ(a().ticks, 1);
    engine.start([this] { a().Timer1.setEnabled(true); });  // already enabled: no restart
    backend.advance(engine, 100);
    EXPECT_EQ(a().ticks, 2);
    backend.advance(engine, 1000);
    EXPECT_EQ(a().ticks, 12);
    engine.start([this] { a().Timer1.setEnabled(false); });
    backend.advance(engine, 1000);
    EXPECT_EQ(a().ticks, 12);
}

// The timer is enabled, but closing A unloads it, and no tick comes in 1000 ms even though B keeps
// the program alive.
TEST_F(EngineTest, ATimerStopsWithItsForm) {
    engine.start([this] {
        a().Timer1.setEnabled(true);
        a().Show();
        b().Tag();
    });
    engine.userClose(a());
    backend.advance(engine, 1000);
    EXPECT_EQ(a().ticks, 0);
}

// Input is ignored on a hidden form, on a disabled button and on an invisible text box, mouse
// moves over a disabled control included. Text1 keeps "design", and only Load and Activate are
// logged.
TEST_F(EngineTest, InputTheUserCouldNotGiveIsIgnored) {
    engine.start([this] { a().Tag(); });  // loaded, hidden
    engine.userClick(a().Command1);
    engine.userTextChanged(a().Text1, "x");
    engine.start([this] {
        a().Show();
        a().Command1.setEnabled(false);
        a().Text1.setVisible(false);
    });
    engine.userClick(a().Command1);
    engine.userTextChanged(a().Text1, "x");
    engine.userMouseMove(a(), &a().Command1);
    EXPECT_EQ(a().Text1.text(), "design");
    EXPECT_EQ(g_log.joined(), "A.Load,A.Activate");
}

// A click flips Check1 from 1 to 0. Clicking Opt2 selects it and clears Opt1, and Opt2 alone logs
// a Click.
TEST_F(EngineTest, UserClicksFlipTicksAndSelectOptions) {
    engine.start([this] { a().Show(); });
    g_log.lines.clear();
    engine.userClick(a().Check1);
    engine.userClick(a().Opt2);
    EXPECT_EQ(a().Check1.value(), 0);
    EXPECT_TRUE(a().Opt2.value());
    EXPECT_FALSE(a().Opt1.value());
    EXPECT_EQ(g_log.joined(), "A.Check1_Click:0,A.Opt2_Click");
}

// Tab order starts at Command1. With Check1 disabled, Tab goes to Text1. Enter clicks only the
// focused button, because the form has no default button.
TEST_F(EngineTest, FocusStartsFirstInTabOrderAndTabSkipsWhatCannotTakeIt) {
    engine.start([this] { a().Show(); });
    EXPECT_EQ(engine.focus(), &a().Command1);
    engine.start([this] { a().Check1.setEnabled(false); });
    engine.userKey(a().Command1, Key::Tab);
    EXPECT_EQ(engine.focus(), &a().Text1);
    engine.userKey(a().Text1, Key::Tab);
    EXPECT_EQ(engine.focus(), &a().Opt1);  // Opt2 is skipped: Opt1 holds the group's selection
    engine.userKey(a().Opt1, Key::Tab);
    EXPECT_EQ(engine.focus(), &a().Command1);
    // Shift+Tab walks back by the same rule, round the end of the order.
    engine.userKey(a().Command1, Key::BackTab);
    EXPECT_EQ(engine.focus(), &a().Opt1);
    engine.userKey(a().Opt1, Key::BackTab);
    EXPECT_EQ(engine.focus(), &a().Text1);
    engine.userKey(a().Text1, Key::BackTab);
    EXPECT_EQ(engine.focus(), &a().Command1);
    g_log.lines.clear();
    engine.userKey(a().Text1, Key::Enter);
    EXPECT_TRUE(g_log.lines.empty());  // no default button
    engine.userKey(a().Command1, Key::Enter);
    EXPECT_EQ(g_log.joined(), "A.Command1_Click");
}

// Items are ignored until PopupMenu opens Menu1. The separator logs nothing, and the first Item1
// choice closes the menu, so the second is ignored.
TEST_F(EngineTest, PopupMenuItemsRunOnlyWhileTheirMenuIsOpen) {
    engine.start([this] { a().Show(); });
    g_log.lines.clear();
    engine.userMenu(a().Item1);
    EXPECT_TRUE(g_log.lines.empty());
    engine.start([this] { a().PopupMenu(a().Menu1); });
    engine.userMenu(a().Sep);
    engine.userMenu(a().Item1);
    engine.userMenu(a().Item1);
    EXPECT_EQ(g_log.joined(), "A.Item1_Click");
}

// Worked numbers: the screen is 15360 x 11520, and A is 3000 + 90 = 3090 wide and 1500 + 360 =
// 1860 high. Its left is (15360 − 3090) / 2 = 6135 and its top is (11520 − 1860) / 2 = 4830. B in
// normal state has a client width of 7155.
TEST_F(EngineTest, GeometryInTwipsFollowsBorderStyleAndWindowState) {
    engine.start([this] {
        a().Tag();
        b().Tag();
    });
    // Centred fixed tool window: client 3000 x 1500 plus 90 across and 360 down.
    EXPECT_EQ(a().width(), 3090);
    EXPECT_EQ(a().height(), 1860);
    EXPECT_EQ(a().left(), (15360 - 3090) / 2.0);
    EXPECT_EQ(a().top(), (11520 - 1860) / 2.0);
    // Maximised: the client area is the whole screen.
    EXPECT_EQ(b().scaleWidth(), 15360);
    EXPECT_EQ(b().scaleHeight(), 11520);
    engine.start([this] { b().setWindowState(vbNormal); });
    EXPECT_EQ(b().scaleWidth(), 7155);
}

// The text set with setTitle reaches the backend as the message box's title.
TEST_F(EngineTest, MessageBoxesReachTheBackendUnderTheProgramTitle) {
    engine.setTitle("Karvelo 98");
    engine.start([] { MsgBox("hello"); });
    EXPECT_EQ(backend.lastMessageBox(), "hello");
    EXPECT_EQ(backend.lastMessageTitle(), "Karvelo 98");
}

}  // namespace
}  // namespace forms::testing
