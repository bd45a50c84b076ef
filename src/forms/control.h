#pragma once
// Controls as the forms engine contract describes them. Properties live here (the model);
// a setter stores the value and, while the form has a window, forwards it to the backend.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/style.h"

namespace forms {

class Form;
class Engine;

enum class ControlKind { TextBox, CommandButton, Label, CheckBox, OptionButton, HScrollBar, Image, Timer, Menu };

// What changed, so a backend can mirror just that.
enum class Prop { Geometry, Visible, Enabled, Tag, Text, Caption, Value, Checked, Interval, Range, Style };

class Control {
public:
    Control(Form& parent, std::string name, ControlKind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Form& parent() const { return parent_; }

    double Left();
    double Top();
    double Width();
    double Height();
    void setLeft(double v);
    void setTop(double v);
    void setWidth(double v);
    void setHeight(double v);
    void move(double left, double top, double width, double height);
    bool Visible();
    void setVisible(bool v);
    bool Enabled();
    void setEnabled(bool v);
    std::string Tag();
    void setTag(std::string v);
    void SetFocus();

    int TabIndex() const { return tabIndex_; }
    void setTabIndex(int v) { tabIndex_ = v; }
    bool TabStop() const { return tabStop_; }
    void setTabStop(bool v) { tabStop_ = v; }
    const std::string& ToolTipText() const { return toolTip_; }
    void setToolTipText(std::string v) { toolTip_ = std::move(v); }
    const Font& font() const { return font_; }
    void setFont(Font f);
    Colour ForeColor() const { return foreColor_; }
    void setForeColor(Colour c);
    Colour BackColor() const { return backColor_; }
    void setBackColor(Colour c);

    // Whether the user can reach it: visible and enabled, on a form that is shown.
    bool reachable() const;
    // Whether it can hold the keyboard focus at all (labels, images, timers and menus cannot).
    virtual bool focusable() const { return false; }

    // Design-time state; run at every load before the form's own design.
    virtual void resetToDesign();

    // A property by its name, written as the runtime writes values; nullopt when the kind has none.
    virtual std::optional<std::string> property(std::string_view name) const;

    // Raw reads for backends and the runtime: never load the form.
    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    bool visible() const { return visible_; }
    bool enabled() const { return enabled_; }
    const std::string& tag() const { return tag_; }

    // Events a form binds its handlers to.
    std::function<void()> Click;
    std::function<void()> MouseMove;

protected:
    void touch();                   // implicit load of the owning form
    void changed(Prop what);        // forwards to the backend while the form has a window
    bool eventsLive() const;        // handlers run only once the form is loaded (not during design)
    Engine& engine() const;

private:
    Form& parent_;
    std::string name_;
    ControlKind kind_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string tag_;
    int tabIndex_ = 0;
    bool tabStop_ = true;
    std::string toolTip_;
    Font font_;
    Colour foreColor_;
    Colour backColor_;
};

// A person's edit of a text box's text, made in the box's own buffer (TextBox::edit).
class TextEdit {
public:
    // Changes the text; whether it did.
    virtual bool apply(std::string& text) = 0;

protected:
    ~TextEdit() = default;
};

// A text box's text may be a password: what it lets go of (a text replaced, its buffer
// outgrown) is wiped first, so that no copy of it stays behind in freed memory.
class TextBox : public Control {
public:
    TextBox(Form& parent, std::string name) : Control(parent, std::move(name), ControlKind::TextBox) {}
    ~TextBox() override;
    // (No copy: a password checked against what was typed leaves none behind.)
    const std::string& Text();
    void setText(std::string v);  // runs Change when the text differs
    // The text changed in place, as a key changes it (no copy of it made); runs Change when it did.
    void edit(TextEdit& edit);
    const std::string& text() const { return text_; }
    char PasswordChar() const { return passwordChar_; }
    void setPasswordChar(char c) { passwordChar_ = c; }
    bool focusable() const override { return true; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;
    std::function<void()> Change;

private:
    std::string text_;
    char passwordChar_ = 0;
};

// Buttons, labels and check boxes all carry a caption.
class CaptionedControl : public Control {
public:
    using Control::Control;
    std::string Caption();
    void setCaption(std::string v);
    const std::string& caption() const { return caption_; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;

private:
    std::string caption_;
};

class CommandButton : public CaptionedControl {
public:
    CommandButton(Form& parent, std::string name)
        : CaptionedControl(parent, std::move(name), ControlKind::CommandButton) {}
    bool focusable() const override { return true; }
};

class Label : public CaptionedControl {
public:
    Label(Form& parent, std::string name) : CaptionedControl(parent, std::move(name), ControlKind::Label) {}
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { alignment_ = a; }
    bool opaque() const { return opaque_; }
    void setOpaque(bool v) { opaque_ = v; }
    void resetToDesign() override;

private:
    Alignment alignment_ = Alignment::Left;
    bool opaque_ = true;
};

class CheckBox : public CaptionedControl {
public:
    CheckBox(Form& parent, std::string name) : CaptionedControl(parent, std::move(name), ControlKind::CheckBox) {}
    int Value();
    void setValue(int v);  // runs Click when the tick differs
    int value() const { return value_; }
    bool focusable() const override { return true; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;

private:
    int value_ = 0;
};

// Option buttons of one form make one group: selecting one clears the others.
class OptionButton : public CaptionedControl {
public:
    OptionButton(Form& parent, std::string name)
        : CaptionedControl(parent, std::move(name), ControlKind::OptionButton) {}
    bool Value();
    void setValue(bool v);  // selecting runs Click when it was not selected
    bool value() const { return value_; }
    bool focusable() const override { return true; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;

private:
    friend class Engine;
    void select(bool runClick);
    bool value_ = false;
};

class HScrollBar : public Control {
public:
    HScrollBar(Form& parent, std::string name) : Control(parent, std::move(name), ControlKind::HScrollBar) {}
    int Value();
    void setValue(int v);  // clamped to Min..Max; runs Change when it differs
    int value() const { return value_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int SmallChange() const { return smallChange_; }
    int LargeChange() const { return largeChange_; }
    void setRange(int min, int max, int smallChange, int largeChange);
    bool focusable() const override { return true; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;
    std::function<void()> Change;

private:
    int value_ = 0, min_ = 0, max_ = 32767, smallChange_ = 1, largeChange_ = 1;
};

class Image : public Control {
public:
    Image(Form& parent, std::string name) : Control(parent, std::move(name), ControlKind::Image) {}
    Picture picture() const { return picture_; }
    void setPicture(Picture p) { picture_ = p; }
    bool stretch() const { return stretch_; }
    void setStretch(bool v) { stretch_ = v; }
    void resetToDesign() override;

private:
    Picture picture_ = Picture::None;
    bool stretch_ = false;
};

// Runs Timer every Interval milliseconds of the backend's clock while enabled, form shown or hidden.
class Timer : public Control {
public:
    Timer(Form& parent, std::string name);
    int Interval();
    void setInterval(int ms);
    int interval() const { return interval_; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;
    std::function<void()> TimerEvent;

private:
    int interval_ = 0;
};

// A menu: the top menu of a form, or one of its items ("-" as caption makes a separator).
class Menu : public CaptionedControl {
public:
    Menu(Form& parent, std::string name) : CaptionedControl(parent, std::move(name), ControlKind::Menu) {}
    bool Checked();
    void setChecked(bool v);
    bool checked() const { return checked_; }
    void addItem(Menu& item) { items_.push_back(&item); }
    const std::vector<Menu*>& items() const { return items_; }
    bool isSeparator() const { return caption() == "-"; }
    void resetToDesign() override;
    std::optional<std::string> property(std::string_view name) const override;

private:
    bool checked_ = false;
    std::vector<Menu*> items_;
};

}  // namespace forms
