#pragma once
// The options dialog: the hub where the passwords and the marquee text live. The lock
// screens compare against its password boxes and scroll its marquee box directly.
#include "forms/engine.h"

namespace karvelo {

class Form2 : public forms::Form {
public:
    explicit Form2(forms::Engine& engine);

    forms::Label Label1{*this, "Label1"};
    forms::OptionButton Option1{*this, "Option1"};  // the normal lock screen
    forms::TextBox Text1{*this, "Text1"};           // its password
    forms::CommandButton Command1{*this, "Command1"};  // "I'm done"
    forms::OptionButton Option2{*this, "Option2"};  // the screen-saver lock
    forms::Label Label2{*this, "Label2"};
    forms::TextBox Text2{*this, "Text2"};           // the marquee
    forms::TextBox Text3{*this, "Text3"};           // the screen-saver lock's password
    forms::HScrollBar HScroll1{*this, "HScroll1"};  // pointer moves before the prompt shows
    forms::Label Label3{*this, "Label3"};
    forms::Label Label5{*this, "Label5"};
    forms::Label Label4{*this, "Label4"};
    forms::CommandButton Command3{*this, "Command3"};  // "Exit"
    forms::CommandButton Command2{*this, "Command2"};  // "More..."
    forms::CommandButton Command4{*this, "Command4"};  // "about"
    forms::CommandButton Command5{*this, "Command5"};  // "ReadyMe"

    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseMove(int Button, int Shift, double X, double Y) override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click();
    void Command1_MouseMove();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void HScroll1_Change();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void LoadFast();

protected:
    void design() override;

private:
    void PasswordFill();
};

}  // namespace karvelo
