#include "options/options_dialog.h"

#include "lockdown/lockdown.h"
#include "options/default_password.h"
#include "screens/normal_lock_screen.h"
#include "screens/ready_window.h"
#include "screens/saver_lock_screen.h"
#include "settings/module1_slots.h"
#include "settings/more_options_dialog.h"

namespace karvelo {
namespace {
// Mode arguments to Module1's slot calls: kStore keeps the value passed, and kRead returns what
// was kept.
constexpr int kStore = 1;
constexpr int kRead = -1;
constexpr const char* kAboutText = "Karvelo 98, by the Karvelo 98 developers - contact: support@karvelo.example";
}  // namespace

// Only event wiring happens here; the controls get their captions, positions and starting states
// in design.
Form2::Form2(forms::Engine& engine) : Form(engine, "Form2") {
    Option1.Click = [this] { Option1_Click(); };
    Option2.Click = [this] { Option2_Click(); };
    Text1.Change = [this] { Text1_Change(); };
    Text2.Change = [this] { Text2_Change(); };
    Text3.Change = [this] { Text3_Change(); };
    HScroll1.Change = [this] { HScroll1_Change(); };
    Command1.Click = [this] { Command1_Click(); };
    Command1.MouseMove = [this] { Command1_MouseMove(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };
    Command4.Click = [this] { Command4_Click(); };
    Command5.Click = [this] { Command5_Click(); };
}

void Form2::design() {
    setCaption("Pre-Karvelo Options...");
    setBorderStyle(forms::BorderStyle::FixedToolWindow);
    setClientSize(3930, 2550);
    setStartUpPosition(forms::StartUpPosition::CenterScreen);
    setShowInTaskbar(false);
    const forms::Font bold{"MS Sans Serif", 8.25, true};

    Label1.setCaption("Pw's are case-sensitive");
    Label1.move(2520, 0, 1215, 375);
    Label1.setFont(bold);
    Label1.setTabIndex(6);

    Option1.setCaption("Normal Karvelo Screen");
    Option1.move(120, 120, 2295, 255);
    // The normal screen is the starting choice, so Text1 is the enabled password box and Text2,
    // Text3 and the scroll bar stay disabled until Option2 is clicked.
    Option1.setValue(true);
    Option1.setFont(bold);
    Option1.setTabIndex(0);

    // Both boxes start with the default password; PasswordFill replaces it with a stored one at
    // load and activation.
    Text1.setText(DefaultPassword());
    Text1.move(120, 360, 2415, 285);
    Text1.setPasswordChar('*');
    Text1.setTabIndex(2);

    Command1.setCaption("I'm done");
    Command1.move(2760, 480, 855, 375);
    Command1.setTabIndex(4);

    Option2.setCaption("Karvelo Screen Saver");
    Option2.move(120, 840, 2415, 255);
    Option2.setFont(bold);
    Option2.setTabIndex(1);

    Label2.setCaption("All boxes with (*) are where you enter your pw");
    Label2.move(2640, 960, 1215, 855);
    Label2.setFont(bold);
    Label2.setTabIndex(7);

    Text2.setText("Marquee");
    Text2.move(120, 1080, 2415, 285);
    Text2.setEnabled(false);
    Text2.setTabIndex(3);

    Text3.setText(DefaultPassword());
    Text3.move(120, 1320, 2415, 285);
    Text3.setEnabled(false);
    Text3.setPasswordChar('*');
    Text3.setTabIndex(5);

    HScroll1.move(120, 1680, 2415, 135);
    HScroll1.setEnabled(false);
    HScroll1.setRange(5, 100, 1, 5);
    // The limit starts at 40 pointer moves; Form_Load stores it, so the saver lock has a value
    // even if the bar is never touched.
    HScroll1.setValue(40);
    HScroll1.setTabStop(false);
    HScroll1.setTabIndex(8);

    Label3.setCaption("Sensitive");
    Label3.move(0, 1800, 855, 255);
    Label3.setTabIndex(9);

    Label5.setCaption("Mouse Sensitivity");
    Label5.move(960, 1800, 975, 495);
    Label5.setFont(bold);
    Label5.setTabIndex(11);

    Label4.setCaption("Not Sensitive");
    Label4.move(2040, 1800, 975, 255);
    Label4.setTabIndex(10);

    Command3.setCaption("Exit");
    Command3.move(0, 2160, 615, 435);
    Command3.setTabStop(false);
    Command3.setTabIndex(13);

    Command2.setCaption("More...");
    Command2.move(3240, 2160, 735, 435);
    Command2.setTabStop(false);
    Command2.setTag("More security options");
    Command2.setTabIndex(12);

    Command4.setCaption("about");
    Command4.move(840, 2280, 855, 195);
    Command4.setTabIndex(14);

    Command5.setCaption("ReadyMe");
    Command5.move(2160, 2280, 855, 255);
    Command5.setEnabled(false);
    Command5.setTabIndex(15);
}

// Both password boxes get the password stored last, or the default one when none is stored.
void Form2::PasswordFill() {
    const std::string stored = Module1::SharedPassword("", kRead);
    // Example: nothing stored gives DefaultPassword() in both boxes; a stored "abc" puts "abc" in
    // both.
    const std::string fill = stored.empty() ? DefaultPassword() : stored;
    Text1.setText(fill);
    Text3.setText(fill);
}

void Form2::Form_Load() {
    // The sensitivity is stored before anything can read it, so the saver lock never reads an
    // empty slot on the first lock.
    Module1::SaverSensitivity(HScroll1.Value(), kStore);
    PasswordFill();
}

void Form2::Form_Activate() {
    PasswordFill();
    // The restore relay's last step: hand over to the normal lock screen and clear the mark.
    if (forms::form<Form4>().Tag() == "D") {
        forms::form<Form1>().setVisible(true);
        forms::form<Form1>().setWindowState(forms::vbMaximized);
        forms::form<Form4>().setTag("");
        setVisible(false);
        Command1_Click();
    }
}

void Form2::Command1_Click() {
    // With Option1 clear, Option2 is the choice and the saver lock opens instead of the normal
    // one.
    if (!Option1.Value()) {
        setVisible(false);
        forms::form<Form3>().setVisible(true);
        return;
    }
    setVisible(false);
    forms::form<Form1>().setWindowState(forms::vbMaximized);
    forms::form<Form1>().setVisible(true);
}

// The ready window's Auto-Start path: it relocks with the current choice and skips showing the
// dialog.
void Form2::LoadFast() { Command1_Click(); }

void Form2::Form_MouseMove(int, int, double, double) { Module1::CursorOn(); }
void Form2::Command1_MouseMove() { Module1::CursorOn(); }

void Form2::Command2_Click() { forms::form<Form4>().setVisible(true); }

void Form2::Command3_Click() {
    // Ctrl-Alt-Delete is released before End, because End stops the program and nothing after it
    // runs.
    Module1::UnblockCtrlAltDel();
    forms::End();
}

void Form2::Command4_Click() { forms::MsgBox(kAboutText); }

void Form2::Command5_Click() {
    setVisible(false);
    forms::form<Form5>().setVisible(true);
}

void Form2::Form_Unload(int&) { Module1::UnblockCtrlAltDel(); }

void Form2::HScroll1_Change() { Module1::SaverSensitivity(HScroll1.Value(), kStore); }

void Form2::Option1_Click() {
    Command1.setEnabled(!Text1.Text().empty());
    if (Option1.Value()) {
        Text1.setEnabled(true);
        Text2.setEnabled(false);
        Text3.setEnabled(false);
        HScroll1.setEnabled(false);
    }
    // The store runs on every click, so choosing a screen makes its box the stored password.
    Module1::SharedPassword(Text1.Text(), kStore);
}

void Form2::Option2_Click() {
    Command1.setEnabled(!Text3.Text().empty());
    if (Option2.Value()) {
        Text1.setEnabled(false);
        Text2.setEnabled(true);
        Text3.setEnabled(true);
        HScroll1.setEnabled(true);
    }
    Module1::SharedPassword(Text3.Text(), kStore);
}

void Form2::Text1_Change() {
    Command1.setEnabled(!Text1.Text().empty());
    // Each keystroke stores the new text at once, so the stored password is the one last edited,
    // whichever box held it.
    Module1::SharedPassword(Text1.Text(), kStore);
}

void Form2::Text3_Change() {
    Command1.setEnabled(!Text3.Text().empty());
    Module1::SharedPassword(Text3.Text(), kStore);
}

// Reaching the screen-saver lock's marquee label loads that lock, hidden, with its lock-down.
void Form2::Text2_Change() { forms::form<Form3>().Label1.setCaption(Text2.Text()); }

}  // namespace karvelo
