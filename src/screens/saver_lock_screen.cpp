#include "screens/saver_lock_screen.h"

#include "forms/text.h"
#include "lockdown/lockdown.h"
#include "lockdown/place_control.h"
#include "options/options_dialog.h"
#include "screens/lock_options.h"
#include "screens/ready_window.h"
#include "settings/module1_slots.h"
#include "settings/more_options_dialog.h"

namespace karvelo {

using namespace lock_options;

namespace {
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr double kMarqueeStep = 120;       // twips per tick
constexpr double kCharWidthEstimate = 240;  // twips per character of the marquee
constexpr double kReentryGap = 250;         // beyond the right edge
constexpr int kDefaultMoveLimit = 5;
constexpr int kRead = 2;
}  // namespace

Form3::Form3(forms::Engine& engine) : Form(engine, "Form3") {
    Command1.Click = [this] { Command1_Click(); };
    Timer1.TimerEvent = [this] { Timer1_Timer(); };
}

void Form3::design() {
    setBackColor(kBlack);
    setBorderStyle(forms::BorderStyle::None);
    setClientSize(10740, 7575);
    setStartUpPosition(forms::StartUpPosition::CenterScreen);
    setWindowState(forms::vbMaximized);
    setShowInTaskbar(false);
    setMoveable(false);

    Label1.move(120, 4320, 10575, 495);
    Label1.setBackColor(kBlack);
    Label1.setForeColor(kRed);
    Label1.setFont({"MS Sans Serif", 13.5, true});
    Label1.setTabIndex(0);

    Text1.move(5280, 5160, 2895, 285);
    Text1.setVisible(false);
    Text1.setPasswordChar('*');
    Text1.setTabIndex(1);

    Label2.setCaption("Enter Password");
    Label2.move(6000, 5520, 1695, 255);
    Label2.setVisible(false);
    Label2.setBackColor(kBlack);
    Label2.setForeColor(kRed);
    Label2.setFont({"MS Sans Serif", 9.75, true});
    Label2.setTabIndex(2);

    Command1.setCaption("Ok");
    Command1.move(6600, 5880, 375, 255);
    Command1.setVisible(false);
    Command1.setTabIndex(3);

    Timer1.setEnabled(false);
    Timer1.setInterval(150);
}

void Form3::Form_Activate() {
    MoveCount = 0;
    Form_Load();
}

void Form3::Form_Load() {
    Module1::CursorOff();
    ApplyCtrlAltDel();
    CenterToolz();
    ApplyTaskbar();
    const int sensitivity = Module1::SaverSensitivity(-1, kRead);
    MoveLimit = sensitivity == 0 ? kDefaultMoveLimit : sensitivity;
    Label1.setCaption(forms::form<Form2>().Text2.Text());
    Timer1.setEnabled(true);
}

// Closing the lock from its window would leave the desktop locked down with no way to
// type the password: the lock stays up.
void Form3::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    if (mode == forms::UnloadMode::ControlMenu) Cancel = 1;
}

void Form3::Form_MouseMove(int, int, double, double) {
    ++MoveCount;
    if (MoveCount != MoveLimit) return;
    ShowPrompt();
}

// A key is the person back as much as the pointer's moves are, and the only sign of one who
// has no pointing device: the prompt shows at once, with the focus in its box, which takes the
// key.
void Form3::Form_KeyPress() {
    ShowPrompt();
    Text1.SetFocus();
}

void Form3::ShowPrompt() {
    CenterToolz();
    MoveCount = 0;
    // A prompt already showing keeps what has been typed.
    if (!Text1.Visible()) Text1.setText("");
    Text1.setVisible(true);
    Label2.setVisible(true);
    Command1.setVisible(true);
}

void Form3::Timer1_Timer() {
    Label1.setLeft(Label1.Left() - kMarqueeStep);
    const double estimatedWidth = static_cast<double>(forms::Len(Label1.Caption())) * kCharWidthEstimate;
    if (Label1.Left() < -estimatedWidth) Label1.setLeft(ScaleWidth() + kReentryGap);
}

void Form3::Command1_Click() {
    if (Text1.Text() == forms::form<Form2>().Text3.Text()) Release();
    if (NumberIs(forms::form<Form4>().Check5.Tag(), 0) &&
        CaseBlindMatch(Text1.Text(), forms::form<Form2>().Text3.Text()))
        Release();
    Text1.setVisible(false);
    Text1.setText("");
    Command1.setVisible(false);
    Label2.setVisible(false);
    Timer1.setEnabled(true);
    ApplyTaskbar();
}

void Form3::Release() {
    if (!IsOn(forms::form<Form4>().Check8.Tag())) {
        Module1::UnblockCtrlAltDel();
        Module1::ShowTaskbar();
        forms::End();
    }
    setVisible(false);
    forms::form<Form5>().setVisible(true);
    forms::form<Form2>().setVisible(false);
    Module1::ShowTaskbar();
}

void Form3::CenterToolz() {
    Module1::PlaceControl(*this, Text1, "M", 0, "B");
    Module1::PlaceControl(*this, Label2, "L", 3, "B");
    Module1::PlaceControl(*this, Command1, "L", 7, "B");
}

std::optional<std::string> Form3::variable(std::string_view name) const {
    if (name == "MoveCount") return std::to_string(MoveCount);
    if (name == "MoveLimit") return std::to_string(MoveLimit);
    return std::nullopt;
}

}  // namespace karvelo
