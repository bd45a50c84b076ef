#pragma once
// A password box: edits like any text box, but shows one "*" for every character it holds
// (FLTK's own secret input draws bullets), and gives its text to nobody: no copy or cut to the
// clipboard, no selection offered to other programs (PRIMARY), no dragging the text out.
// Pasting into it works as in any text box.
#include <FL/Fl_Input.H>

namespace forms::x11 {

class StarInput : public Fl_Input {
public:
    StarInput(int x, int y, int w, int h);

    int handle(int event) override;

protected:
    void draw() override;
};

// Whether a key (FLTK key code and state) asks a text box to copy or cut its selection.
bool isCopyOrCutKey(int key, int state);

}  // namespace forms::x11
