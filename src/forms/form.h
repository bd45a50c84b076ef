#pragma once
// A form of the forms engine contract. Each of the program's forms derives from it, holds its
// controls as members and overrides the handlers it has. Form-level variables are plain members:
// they live as long as the form object, across unloads; controls are reset at every load.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"
#include "forms/style.h"

namespace forms {

class Engine;

enum class BorderStyle { None, FixedToolWindow };
enum class StartUpPosition { Manual, CenterScreen };

// Why a form is being closed, as Form_QueryUnload receives it.
enum class UnloadMode { ControlMenu = 0, Code = 1 };

inline constexpr int vbNormal = 0;
inline constexpr int vbMinimized = 1;
inline constexpr int vbMaximized = 2;

class Form {
public:
    Form(Engine& engine, std::string name);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }

    // Properties. Every read or write from code loads the form first if it is not loaded.
    bool Visible();
    void setVisible(bool v);  // True loads, shows and makes it the active form; False only hides
    void Show() { setVisible(true); }
    void Hide() { setVisible(false); }
    int WindowState();
    void setWindowState(int state);
    std::string Tag();
    void setTag(std::string v);
    std::string Caption();
    void setCaption(std::string v);
    double Left();
    double Top();
    double Width();   // outer size
    double Height();
    void setLeft(double v);
    void setTop(double v);
    double ScaleWidth();  // client area
    double ScaleHeight();
    std::uintptr_t hWnd();
    void PopupMenu(Menu& menu);

    // Handlers; a form overrides those it has.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_QueryUnload(int& /*Cancel*/, UnloadMode /*mode*/) {}
    virtual void Form_Unload(int& /*Cancel*/) {}
    virtual void Form_MouseMove(int /*Button*/, int /*Shift*/, double /*X*/, double /*Y*/) {}
    virtual void Form_MouseDown(int /*Button*/, int /*Shift*/, double /*X*/, double /*Y*/) {}
    virtual void Form_DblClick() {}
    // A key pressed on the form while none of its controls can take it. A control the handler
    // gives the focus then takes the key, as it would have had it had the focus.
    virtual void Form_KeyPress() {}

    // Form-level variables by name, for inspection; nullopt when the form has none of that name.
    virtual std::optional<std::string> variable(std::string_view /*name*/) const { return std::nullopt; }

    // Raw state for the runtime, backends and inspection: never loads.
    bool loaded() const { return state_ != State::Unloaded; }
    bool designing() const { return state_ == State::Designing; }
    bool visible() const { return visible_; }
    int windowState() const { return windowState_; }
    const std::string& tag() const { return tag_; }
    const std::string& caption() const { return caption_; }
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    double scaleWidth() const;
    double scaleHeight() const;
    BorderStyle borderStyle() const { return borderStyle_; }
    bool showInTaskbar() const { return showInTaskbar_; }
    // Whether the user may move the window (by its title bar or from its window menu).
    bool moveable() const { return moveable_; }
    Colour BackColor() const { return backColor_; }
    Picture icon() const { return icon_; }
    Picture picture() const { return picture_; }
    std::uintptr_t handle() const { return handle_; }
    const std::vector<Control*>& controls() const { return controls_; }
    Control* findControl(std::string_view name) const;
    Control* activeControl() const { return activeControl_; }
    std::optional<std::string> property(std::string_view name) const;

protected:
    // Design-time state of the form and every control; runs at every load, before Form_Load.
    virtual void design() = 0;

    // Design-time setters, for design().
    void setBorderStyle(BorderStyle b) { borderStyle_ = b; }
    void setStartUpPosition(StartUpPosition p) { startUpPosition_ = p; }
    void setClientSize(double width, double height) { clientWidth_ = width; clientHeight_ = height; }
    void setDesignPosition(double left, double top) { left_ = left; top_ = top; }
    void setShowInTaskbar(bool v) { showInTaskbar_ = v; }
    void setMoveable(bool v) { moveable_ = v; }
    void setBackColor(Colour c) { backColor_ = c; }
    void setIcon(Picture p) { icon_ = p; }
    void setPicture(Picture p) { picture_ = p; }

private:
    friend class Engine;
    friend class Control;
    enum class State { Unloaded, Designing, Loaded };

    void touch();
    void registerControl(Control& c) { controls_.push_back(&c); }
    void resetToDesign();
    void changed();

    Engine& engine_;
    std::string name_;
    State state_ = State::Unloaded;
    std::vector<Control*> controls_;
    Control* activeControl_ = nullptr;
    std::uintptr_t handle_ = 0;

    bool visible_ = false;
    int windowState_ = vbNormal;
    std::string tag_;
    std::string caption_;
    double left_ = 0, top_ = 0;
    double clientWidth_ = 0, clientHeight_ = 0;
    BorderStyle borderStyle_ = BorderStyle::None;
    StartUpPosition startUpPosition_ = StartUpPosition::Manual;
    bool showInTaskbar_ = true;
    bool moveable_ = true;
    Colour backColor_;
    Picture icon_ = Picture::None;
    Picture picture_ = Picture::None;
};

}  // namespace forms
