#pragma once
// The more-options dialog: six on/off options. It owns them: a form-level copy of every tick
// that outlives the window, and the published value ("1"/"0") in each check box's Tag where
// the rest of the program reads it. Its own Tag carries the restore mark of the restore relay.
#include <cstdint>

#include "forms/engine.h"

namespace karvelo {

class Form4 : public forms::Form {
public:
    explicit Form4(forms::Engine& engine);

    forms::CheckBox Check1{*this, "Check1"};  // Ctrl-Alt-Delete protection (read through its tick)
    forms::CheckBox Check8{*this, "Check8"};  // keep the program ready after a release
    forms::Image Image1{*this, "Image1"};
    forms::CheckBox Check9{*this, "Check9"};  // hide the taskbar while locked
    forms::CheckBox Check5{*this, "Check5"};  // case-sensitive passwords
    forms::CheckBox Check6{*this, "Check6"};  // Ctrl-Alt-Delete protection at all times
    forms::CheckBox Check4{*this, "Check4"};  // pin the pointer on the normal lock screen

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload(int& Cancel) override;
    void Form_MouseMove(int Button, int Shift, double X, double Y) override;
    void Check1_Click();
    void Check4_Click();
    void Check5_Click();
    void Check6_Click();
    void Check8_Click();
    void Check9_Click();
    void SetValuez();

    std::optional<std::string> variable(std::string_view name) const override;

    // Form-level variables: they survive the dialog being closed.
    std::int16_t FlagCad = 0;
    std::int16_t FlagLockMouse = 0;
    std::int16_t FlagCaseSensitive = 0;
    std::int16_t FlagCadAlways = 0;
    std::int16_t FlagKeepReady = 0;
    std::int16_t FlagHideTaskbar = 0;
    int LoadCount = 0;

protected:
    void design() override;

private:
    void publishAll();
    // Sets each tick from its published value; false when a value is no integer.
    bool applyAll();
};

}  // namespace karvelo
