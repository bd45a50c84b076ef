#pragma once
// The screen-saver lock: black and maximised, the marquee text scrolling across in red.
// A password prompt comes up after a set number of pointer moves over the window, or at the
// first key.
#include <optional>

#include "forms/engine.h"

namespace karvelo {

class Form3 : public forms::Form {
public:
    explicit Form3(forms::Engine& engine);

    forms::Label Label1{*this, "Label1"};   // the marquee
    forms::TextBox Text1{*this, "Text1"};   // the prompt: box, words and button
    forms::Label Label2{*this, "Label2"};
    forms::CommandButton Command1{*this, "Command1"};
    forms::Timer Timer1{*this, "Timer1"};

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_MouseMove(int Button, int Shift, double X, double Y) override;
    void Form_KeyPress() override;
    void Timer1_Timer();
    void Command1_Click();
    void CenterToolz();

    std::optional<std::string> variable(std::string_view name) const override;

    // Pointer moves since the last activation or since the prompt last showed (unset reads 0).
    int MoveCount = 0;
    // The move at which the prompt shows.
    int MoveLimit = 0;

protected:
    void design() override;

private:
    void Release();
    void ShowPrompt();
};

}  // namespace karvelo
