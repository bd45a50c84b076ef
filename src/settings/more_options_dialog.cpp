/*
 * Form4 keeps each of its six options in three places: an int16 flag on the form, the check box's
 * tick, and "1"/"0" text in the box's Tag. A click copies the tick into its flag. publishAll
 * copies every flag into its Tag, on Deactivate through SetValuez and on Unload. The first
 * Form_Load seeds the flags. Later loads set the ticks from the Tags, and rebuild the Tags from
 * the flags when one fails to parse. When the dialog's own Tag is "A" or "D", Activate and
 * Deactivate act on Form1 instead.
 */
#include "settings/more_options_dialog.h"

#include <string>

#include "forms/text.h"
#include "lockdown/lockdown.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"

namespace karvelo {
namespace {

// Only a tick value of 1 counts as on; any other value, 2 for example, gives 0.
std::int16_t tickToFlag(const forms::CheckBox& box) { return box.value() == 1 ? 1 : 0; }

void publish(forms::CheckBox& box, std::int16_t flag) { box.setTag(std::to_string(flag)); }

// Leaves the tick untouched and returns false when the Tag does not parse as an integer.
bool apply(forms::CheckBox& box) {
    const auto tick = forms::ToInteger(box.Tag());
    if (!tick) return false;
    box.setValue(*tick);
    return true;
}

}  // namespace

Form4::Form4(forms::Engine& engine) : Form(engine, "Form4") {
    Check1.Click = [this] { Check1_Click(); };
    Check4.Click = [this] { Check4_Click(); };
    Check5.Click = [this] { Check5_Click(); };
    Check6.Click = [this] { Check6_Click(); };
    Check8.Click = [this] { Check8_Click(); };
    Check9.Click = [this] { Check9_Click(); };
}

void Form4::design() {
    setCaption("More Karvelo Options");
    setBorderStyle(forms::BorderStyle::FixedToolWindow);
    setClientSize(4920, 1230);
    setStartUpPosition(forms::StartUpPosition::CenterScreen);
    setShowInTaskbar(false);

    Check1.setCaption("Ctrl-Alt-Del Protection");
    Check1.move(120, 0, 1935, 195);
    Check1.setValue(1);
    // Only Check1, Check5 and Check4 get a published value here; Check8, Check6 and Check9 start
    // with no Tag set, even though Check9 is ticked.
    Check1.setTag("1");
    Check1.setToolTipText("Will block someone from leaving Karvelo by pressing Ctrl-Alt-Delete");
    Check1.setTabIndex(0);

    Check8.setCaption("Keep Karvelo ready");
    Check8.move(2880, 0, 1815, 195);
    Check8.setTabIndex(3);

    Image1.move(1680, 240, 1095, 855);
    Image1.setPicture(forms::Picture::AppIcon);
    Image1.setStretch(true);

    Check9.setCaption("Hide Taskbar ");
    Check9.move(120, 360, 1335, 255);
    Check9.setValue(1);
    Check9.setTabIndex(4);

    Check5.setCaption("Case-Sensitive Passwords");
    Check5.move(2880, 360, 2295, 195);
    Check5.setValue(1);
    Check5.setTag("1");
    Check5.setFont({"Small Fonts", 6.75, false});
    Check5.setToolTipText("Only allows passwords that are case-sensitive");
    Check5.setTabIndex(2);

    Check6.setCaption("Ctrl-Alt-Del protection at all times");
    Check6.move(2880, 720, 1935, 435);
    Check6.setTabIndex(5);

    Check4.setCaption("\"Lock\" Mouse");
    Check4.move(120, 840, 1575, 195);
    Check4.setValue(1);
    Check4.setTag("1");
    Check4.setToolTipText(
        "Locks mouse in certain position not allowing it to move far away (only availible in normal Karvelo screen)");
    Check4.setTabIndex(1);
}

// Tags lag behind clicks until this runs, since the click handlers only change the flags.
void Form4::publishAll() {
    publish(Check1, FlagCad);
    publish(Check4, FlagLockMouse);
    publish(Check5, FlagCaseSensitive);
    publish(Check6, FlagCadAlways);
    publish(Check8, FlagKeepReady);
    publish(Check9, FlagHideTaskbar);
}

bool Form4::applyAll() {
    // The && stops at the first Tag that fails to parse, so the boxes before it are already set.
    // With Check6's Tag empty, Check1 and Check4 are applied and Check5, Check8 and Check9 are
    // not.
    return apply(Check1) && apply(Check4) && apply(Check6) && apply(Check5) && apply(Check8) && apply(Check9);
}

void Form4::Form_Load() {
    ++LoadCount;
    // The defaults match the ticks set in design (Check1, 4, 5 and 9 on; 6 and 8 off). The Tags
    // are left alone on this first load. LoadCount also counts the loads run from Form_Activate.
    if (LoadCount == 1) {
        FlagCad = 1;
        FlagLockMouse = 1;
        FlagCaseSensitive = 1;
        FlagCadAlways = 0;
        FlagKeepReady = 0;
        FlagHideTaskbar = 1;
        return;
    }
    if (applyAll()) return;
    // A published value that is no integer (the "" a fresh load carries for three boxes):
    // rebuild every published value and tick from the copies.
    publishAll();
    applyAll();
}

void Form4::Form_Activate() {
    // "A" marks a pending relay. It becomes "D", which makes Deactivate and Unload maximise Form1,
    // and no ticks are reloaded.
    if (Tag() == "A") {
        setTag("D");
        setVisible(false);
        forms::form<Form1>().setVisible(true);
        return;
    }
    // Every other activation re-reads the published Tags into the ticks.
    Form_Load();
}

void Form4::Form_Deactivate() {
    // While the Tag is "D", leaving the dialog does not publish the flags.
    if (Tag() == "D") {
        forms::form<Form1>().setWindowState(forms::vbMaximized);
        return;
    }
    SetValuez();
}

// Publishes every option, so a change of any tick reaches the readers when the user
// leaves the dialog, not only when it is closed.
void Form4::SetValuez() { publishAll(); }

void Form4::Form_Unload(int&) {
    // Publishes whatever the Tag says, so closing the dialog always writes the flags out.
    publishAll();
    if (Tag() == "D") forms::form<Form1>().setWindowState(forms::vbMaximized);
}

void Form4::Form_MouseMove(int, int, double, double) { Module1::CursorOn(); }

void Form4::Check1_Click() { FlagCad = tickToFlag(Check1); }
void Form4::Check4_Click() { FlagLockMouse = tickToFlag(Check4); }

void Form4::Check5_Click() {
    FlagCaseSensitive = tickToFlag(Check5);
    // Shows Form2's Label1 only while the box is ticked.
    forms::form<Form2>().Label1.setVisible(Check5.Value() == 1);
}

void Form4::Check6_Click() { FlagCadAlways = tickToFlag(Check6); }

void Form4::Check8_Click() {
    // Form2's Command5 is enabled only while the box is ticked.
    forms::form<Form2>().Command5.setEnabled(Check8.Value() == 1);
    FlagKeepReady = tickToFlag(Check8);
}

void Form4::Check9_Click() { FlagHideTaskbar = tickToFlag(Check9); }

// Looks up a form-level variable by name and returns its value as decimal text; any other name
// gives nullopt.
std::optional<std::string> Form4::variable(std::string_view name) const {
    if (name == "FlagCad") return std::to_string(FlagCad);
    if (name == "FlagLockMouse") return std::to_string(FlagLockMouse);
    if (name == "FlagCaseSensitive") return std::to_string(FlagCaseSensitive);
    if (name == "FlagCadAlways") return std::to_string(FlagCadAlways);
    if (name == "FlagKeepReady") return std::to_string(FlagKeepReady);
    if (name == "FlagHideTaskbar") return std::to_string(FlagHideTaskbar);
    if (name == "LoadCount") return std::to_string(LoadCount);
    return std::nullopt;
}

}  // namespace karvelo
