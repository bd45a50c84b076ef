// The lock-down primitives on the simulated desktop, and control placement.
#include <gtest/gtest.h>

#include "lockdown/lockdown.h"
#include "lockdown/place_control.h"
#include "test_forms.h"

namespace karvelo {
namespace {

using forms::testing::EngineTest;

TEST_F(EngineTest, PointerProceduresMoveTheCounterBy9999AndNeverReset) {
    auto& desktop = backend.desktop();
    Module1::CursorOff();
    EXPECT_EQ(desktop.cursorCounter(), -9999);
    Module1::CursorOff();
    Module1::CursorOn();
    EXPECT_EQ(desktop.cursorCounter(), -9999);  // still hidden after two offs and one on
    Module1::CursorOn();
    Module1::CursorOn();
    Module1::CursorOff();
    EXPECT_EQ(desktop.cursorCounter(), 0);
    Module1::PinCursor();
    EXPECT_EQ(desktop.cursorX(), 350);
    EXPECT_EQ(desktop.cursorY(), 0);
}

TEST_F(EngineTest, TaskbarAndScreenSaverFlagAreSwitchesNotCounts) {
    auto& desktop = backend.desktop();
    Module1::HideTaskbar();
    Module1::HideTaskbar();
    EXPECT_FALSE(desktop.taskbarShown());
    Module1::ShowTaskbar();
    EXPECT_TRUE(desktop.taskbarShown());
    Module1::BlockCtrlAltDel();
    Module1::BlockCtrlAltDel();
    EXPECT_TRUE(desktop.saverRunning());
    Module1::UnblockCtrlAltDel();
    EXPECT_FALSE(desktop.saverRunning());
}

TEST_F(EngineTest, TheTaskbarIsFoundByClassInAnyLetterCaseWithAnEmptyTitle) {
    auto& desktop = backend.desktop();
    EXPECT_NE(desktop.FindWindowA("SHELL_TRAYWND", ""), 0u);
    EXPECT_NE(desktop.FindWindowA("Shell_TrayWnd", nullptr), 0u);
    EXPECT_EQ(desktop.FindWindowA("Shell_traywnd", "Start"), 0u);
    EXPECT_EQ(desktop.FindWindowA("Progman", ""), 0u);
    // Without a window the call fails and nothing changes.
    EXPECT_EQ(desktop.SetWindowPos(0, user32::kHwndTop, 0, 0, 0, 0, user32::kSwpHideWindow), 0);
    EXPECT_TRUE(desktop.taskbarShown());
}

TEST_F(EngineTest, PlaceControlCentresAndShiftsByLinesOnRealNumbers) {
    struct Case {
        const char* shift;
        int lines;
        const char* axis;
        double left, top;  // on a client area of 3000 x 1500 with a control of 855 x 495
    };
    // Centred: left (3000 - 855) / 2 + 5 = 1077.5, top (1500 - 495) / 2 + 5 = 507.5.
    // The control starts at 11, 22 so that untouched axes show.
    const Case cases[] = {
        {"M", 0, "B", 1077.5, 507.5},   {"L", 5, "B", 1077.5, 1107.5}, {"l", 5, "b", 1077.5, 1107.5},
        {"H", 3, "B", 1077.5, 147.5},   {"M", 0, "W", 1077.5, 22},     {"M", 0, "Lxx", 11, 507.5},
        {"L", 2, "W", 1077.5, 747.5},   {"", 9, "", 1077.5, 507.5},    {"Hop", 0, "B", 1077.5, 507.5},
    };
    engine.start([this] { a().Tag(); });
    for (const auto& c : cases) {
        a().Label1.move(11, 22, 855, 495);
        Module1::PlaceControl(a(), a().Label1, c.shift, c.lines, c.axis);
        EXPECT_EQ(a().Label1.left(), c.left) << c.shift << c.lines << c.axis;
        EXPECT_EQ(a().Label1.top(), c.top) << c.shift << c.lines << c.axis;
    }
}

}  // namespace
}  // namespace karvelo
