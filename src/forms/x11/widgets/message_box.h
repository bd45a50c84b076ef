#pragma once
// The message box: one text and an OK button under the program's title, modal over our windows.
#include <FL/Fl_Double_Window.H>

#include <string>

namespace forms::x11 {

class MessageBoxWindow : public Fl_Double_Window {
public:
    // Centred on the area given (the first monitor), in pixels.
    MessageBoxWindow(const std::string& title, const std::string& text, int areaX, int areaY, int areaW,
                     int areaH);

private:
    std::string title_;
    std::string text_;
};

}  // namespace forms::x11
