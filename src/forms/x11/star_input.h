#pragma once
// A password box: edits like any text box, but shows one "*" for every character it holds
// (FLTK's own secret input draws bullets).
#include <FL/Fl_Input.H>

namespace forms::x11 {

class StarInput : public Fl_Input {
public:
    StarInput(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

protected:
    void draw() override;
};

}  // namespace forms::x11
