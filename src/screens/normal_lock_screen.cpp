/*
 * Runs the normal lock screen. Its load hides the pointer, applies the Ctrl-Alt-Delete and taskbar
 * options and places its controls, and each activation repeats all of that. Ok compares the box
 * with the options dialog's Text1, either exactly or, when case is allowed to differ, without
 * regard to it. A match ends the program, or with Check8's tag on it hands over to the ready
 * window. Closing the screen without the password tags the more-options dialog "A" and shows it.
 */
#include "screens/normal_lock_screen.h"

#include "lockdown/lockdown.h"
#include "lockdown/place_control.h"
#include "options/options_dialog.h"
#include "screens/lock_options.h"
#include "screens/ready_window.h"
#include "settings/more_options_dialog.h"
#include "settings/published_options.h"

namespace karvelo {

using namespace lock_options;

Form1::Form1(forms::Engine& engine) : Form(engine, "Form1") {
    Command1.Click = [this] { Command1_Click(); };
}

void Form1::design() {
    setBorderStyle(forms::BorderStyle::None);
    setClientSize(7155, 5700);
    setStartUpPosition(forms::StartUpPosition::CenterScreen);
    setWindowState(forms::vbMaximized);
    setShowInTaskbar(false);
    setMoveable(false);
    setIcon(forms::Picture::AppIcon);

    Text1.move(240, 1920, 2895, 285);
    Text1.setPasswordChar('*');
    Text1.setTabIndex(1);

    Command1.setCaption("Ok");
    Command1.move(1200, 2400, 855, 495);
    Command1.setTabIndex(0);

    Label1.setCaption("Karvelo 98");
    Label1.move(3000, 120, 3735, 735);
    Label1.setForeColor(0xFF0000);
    Label1.setFont({"Times New Roman", 36, true});
    Label1.setTabIndex(2);
}

void Form1::Form_Load() {
    Module1::CursorOff();
    ApplyCtrlAltDel();
    ApplyTaskbar();
    CenterToolz();
    // The restore relay brings the lock screen back after it was closed without the password.
    if (forms::form<Form4>().Tag() == "D") {
        setWindowState(forms::vbMaximized);
        setVisible(true);
        forms::form<Form2>().setVisible(false);
        CenterToolz();
        Module1::ResetMouseCaseTags();
    }
}

void Form1::Form_Activate() {
    // Re-running the load re-arms the lock-down every time the screen comes back to the front.
    Form_Load();
    Text1.SetFocus();
}

void Form1::Form_MouseMove(int, int, double, double) {
    if (NumberIs(forms::form<Form4>().Check4.Tag(), 1)) Module1::PinCursor();
}

void Form1::Command1_Click() {
    if (Text1.Text() == forms::form<Form2>().Text1.Text()) Release();
    // Only when Check5's tag reads as the number 0 does a typed text that differs only in letter
    // case also unlock.
    if (NumberIs(forms::form<Form4>().Check5.Tag(), 0) &&
        CaseBlindMatch(Text1.Text(), forms::form<Form2>().Text1.Text()))
        Release();
    Text1.setText("");
    ApplyTaskbar();
}

void Form1::Release() {
    // Unless Check8's tag is "1", the desktop is restored and the program ends; otherwise the
    // ready window takes over.
    if (!IsOn(forms::form<Form4>().Check8.Tag())) {
        Module1::ShowTaskbar();
        Module1::UnblockCtrlAltDel();
        forms::End();
    }
    setVisible(false);
    forms::form<Form5>().setVisible(true);
    Module1::ShowTaskbar();
}

void Form1::Form_Unload(int&) {
    if (Text1.Text() == forms::form<Form2>().Text1.Text()) {
        Module1::ShowTaskbar();
        forms::End();
    }
    // Without the password, the "A" mark and the more-options dialog take over, and this screen is
    // minimised.
    forms::form<Form4>().setTag("A");
    forms::form<Form4>().setVisible(true);
    setWindowState(forms::vbMinimized);
}

void Form1::CenterToolz() {
    Module1::PlaceControl(*this, Text1, "M", 0, "B");
    Module1::PlaceControl(*this, Command1, "L", 5, "B");
    Module1::PlaceControl(*this, Label1, "M", 0, "W");
}

}  // namespace karvelo
