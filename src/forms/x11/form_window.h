#pragma once
// The real window of one form: an FLTK double-buffered window holding one widget per control.
// It mirrors the form's properties and turns the user's input into the runtime's events.
// A borderless maximised form is a lock screen: a lock window in the lock layer (a plain cover
// of the form's colour over every monitor, as large as the root can grow) holding the form's
// own window on the primary monitor, as a maximised window fills its monitor.
#include <FL/Fl_Double_Window.H>
#include "forms/x11/fltk_x.h"

#include <utility>
#include <vector>

#include "forms/engine.h"
#include "forms/form.h"

namespace forms::x11 {

class X11Backend;

class FormWindow : public Fl_Double_Window {
public:
    FormWindow(X11Backend& backend, Form& form);
    ~FormWindow() override;

    Form& form() const { return form_; }
    // The form window an X window is, if it is one of ours (kept with the X window itself).
    static FormWindow* ofXid(Window xid);
    // Borderless and maximised: covers the desktop.
    bool wantsLockScreen() const;
    bool isLockButton(const Control& control) const;
    bool isLockScreen() { return shown() && lockScreen_; }
    Window xid();
    // A lock screen's lock window (the plain cover its window sits in); 0 for other forms.
    Window lockWindow() const { return lockWindow_; }
    // Puts a lock screen back as it was made after another client unmapped, moved or resized
    // its windows; returns whether anything had to be put back.
    bool restoreLockScreen();

    // Mirrors the model: the window's place and size, its caption and colour, every control.
    void layout();
    void mirrorForm();
    void mirror(const Control& control);
    // Shows the X window (again); a change between cover and ordinary window makes a new one.
    void realize();
    void unrealize();
    // The form was unloaded: its widgets no longer answer the user.
    void retire() { retired_ = true; }
    bool retired() const { return retired_; }

    bool topmost = false;

    // The runtime's focus, put on the widget.
    void applyFocus();
    // Another program has the keyboard (the lock does not hold it): a lock screen's text boxes
    // give way to a line saying so, so that no password is typed while it would go there.
    void keyboardAway(bool away);
    // The lock screen's password box the user can type into now, if any.
    Control* passwordBox() const;
    // A raw pointer move in window coordinates (one per X motion event).
    void pointerMoved(int x, int y);

    // From the widgets.
    void onWidgetFocus(Control& control);
    void onWidgetInput(Control& control, Fl_Widget& widget);

    int handle(int event) override;
    void draw() override;
    void hide() override;
    void resize(int x, int y, int w, int h) override;

private:
    Engine& engine() const;
    Control* controlAt(int x, int y) const;
    Fl_Widget* widgetOf(const Control& control) const;
    bool handleKey();
    // The text boxes stay hidden while the keyboard is away, whatever the runtime shows, and so
    // does any control the warning line lies over or next to (the screen-saver prompt's label
    // and "Ok"): the line or the prompt, never both, drawn over or beside each other.
    void keepAwayRule(const Control& control, Fl_Widget& widget);
    // The line placed where the password box is, every control mirrored and the rule applied.
    void applyKeyboardAway();
    void placeKeyboardWarning();
    void makeXWindow();
    void setWindowHints(Window xid);
    static void onWindowCallback(Fl_Widget* w, void*);

    X11Backend& backend_;
    Form& form_;
    std::vector<std::pair<Control*, Fl_Widget*>> widgets_;
    // Where the runtime places the window; a place the window system chose instead.
    int placeX_ = 0, placeY_ = 0;
    int refusedX_ = -1, refusedY_ = -1;
    bool placing_ = false;
    // The last pointer position reported; a motion to the same spot is no move.
    int lastPointerX_ = -1, lastPointerY_ = -1;
    bool lockScreen_ = false;
    bool retired_ = false;
    bool keyboardAway_ = false;
    Fl_Widget* keyboardWarning_ = nullptr;
    Window lockWindow_ = 0;
};

}  // namespace forms::x11
