#pragma once
// The normal lock screen: borderless and maximised, a large red title, a password box and
// "Ok". It re-arms the lock-down on every activation; only the options dialog's normal-screen
// password lets the machine go.
#include "forms/engine.h"

namespace karvelo {

class Form1 : public forms::Form {
public:
    explicit Form1(forms::Engine& engine);

    forms::TextBox Text1{*this, "Text1"};
    forms::CommandButton Command1{*this, "Command1"};
    forms::Label Label1{*this, "Label1"};

    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseMove(int Button, int Shift, double X, double Y) override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click();
    void CenterToolz();

protected:
    void design() override;

private:
    void Release();
};

}  // namespace karvelo
