#pragma once
// The ready window: a small always-on-top window between two locks. A double-click locks
// again (with Auto-Start ticked) or brings the options dialog back.
#include "forms/engine.h"

namespace karvelo {

class Form5 : public forms::Form {
public:
    explicit Form5(forms::Engine& engine);

    forms::Menu OpNMenu{*this, "OpNMenu"};
    forms::Menu AutoStrt{*this, "AutoStrt"};
    forms::Menu none{*this, "none"};
    forms::Menu Hlp{*this, "Hlp"};

    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseMove(int Button, int Shift, double X, double Y) override;
    void Form_MouseDown(int Button, int Shift, double X, double Y) override;
    void Form_DblClick() override;
    void Form_Unload(int& Cancel) override;
    void AutoStrt_Click();
    void Hlp_Click();

protected:
    void design() override;
};

}  // namespace karvelo
