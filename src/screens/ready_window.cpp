/*
 * Shows the small ready window at the top right of the screen, kept above other windows, with the
 * taskbar back; Ctrl-Alt-Delete stays blocked only while the always-protect box is ticked. A right
 * click pops up a hidden menu whose Auto-Start item toggles its check. A double-click tags the
 * window "A", hides it, and either relocks at once through LoadFast or reopens the options dialog.
 * The tag decides what unloading does: with it empty, the program ends.
 */
#include "screens/ready_window.h"

#include "lockdown/lockdown.h"
#include "lockdown/user32_access.h"
#include "options/options_dialog.h"
#include "settings/more_options_dialog.h"

namespace karvelo {
namespace {
constexpr int kRightButton = 2;
constexpr const char* kHelpText =
    "With Auto-Start on, it will automatically load the Karvelo screen you chose when it's "
    "double-clicked...along with the password and marquee";
}  // namespace

Form5::Form5(forms::Engine& engine) : Form(engine, "Form5") {
    OpNMenu.addItem(AutoStrt);
    OpNMenu.addItem(none);
    OpNMenu.addItem(Hlp);
    AutoStrt.Click = [this] { AutoStrt_Click(); };
    Hlp.Click = [this] { Hlp_Click(); };
}

void Form5::design() {
    setCaption("Karvelo");
    setBorderStyle(forms::BorderStyle::FixedToolWindow);
    setClientSize(885, 495);
    setShowInTaskbar(false);
    setMoveable(false);
    setPicture(forms::Picture::AppIcon);

    OpNMenu.setCaption("Karvelo");
    OpNMenu.setVisible(false);
    AutoStrt.setCaption("Auto-Start");
    none.setCaption("-");
    Hlp.setCaption("What's This?");
}

void Form5::Form_Load() {
    Module1::ShowTaskbar();
    // "Ctrl-Alt-Del protection at all times" keeps Ctrl-Alt-Delete blocked in the ready window too.
    if (forms::form<Form4>().Check6.Value() == 1) Module1::BlockCtrlAltDel();
    // Example: on a screen 9000 high the top is 60; the left edge is set so the right edge sits 5
    // units inside the screen.
    setTop(forms::Screen.Height() / 150);
    setLeft(forms::Screen.Width() - Width() - 5);
    setTag("");
    forms::form<Form2>().setVisible(false);
    // Topmost in place: the flags keep the window's current size and position.
    User32Api().SetWindowPos(hWnd(), user32::kHwndTopmost, 0, 0, 0, 0,
                             user32::kSwpNoSize | user32::kSwpNoMove | user32::kSwpNoRedraw);
}

void Form5::Form_Activate() { Module1::ShowTaskbar(); }

void Form5::Form_MouseMove(int, int, double, double) { Module1::CursorOn(); }

void Form5::Form_MouseDown(int Button, int, double, double) {
    if (Button == kRightButton) PopupMenu(OpNMenu);
}

void Form5::AutoStrt_Click() { AutoStrt.setChecked(!AutoStrt.Checked()); }

void Form5::Hlp_Click() { forms::MsgBox(kHelpText); }

void Form5::Form_DblClick() {
    setTag("A");
    setVisible(false);
    if (AutoStrt.Checked()) forms::form<Form2>().LoadFast();
    else forms::form<Form2>().setVisible(true);
}

void Form5::Form_Unload(int&) {
    Module1::UnblockCtrlAltDel();
    if (Tag().empty()) forms::End();
}

}  // namespace karvelo
