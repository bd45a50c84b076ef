#pragma once
// A real, tiny backend that keeps everything in memory: windows are records, the clock is
// virtual and advanced by the caller, message boxes are answered with OK at once, and the
// desktop is simulated. The scenario runner and the unit tests run the program's code on it.
#include <cstdint>
#include <map>
#include <string>

#include "forms/backend.h"
#include "forms/headless/simulated_desktop.h"

namespace forms::headless {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int screenWidth = 1024, int screenHeight = 768);

    Size screenPixels() override { return {static_cast<double>(width_), static_cast<double>(height_)}; }
    Size frameExtra(BorderStyle style) override;
    std::uintptr_t createWindow(Form& form) override;
    void destroyWindow(Form& form) override;
    void formChanged(Form&, FormProp) override {}
    void controlChanged(Control&, Prop) override {}
    void activated(Form&) override {}
    void focusChanged(Form&, Control*) override {}
    void messageBox(const std::string& title, const std::string& text) override;
    Menu* popupMenu(Form& form, Menu& menu) override;
    std::int64_t nowMs() override { return now_; }
    user32::User32& user32() override { return desktop_; }

    // Moves the virtual clock on, firing every timer as it falls due.
    void advance(Engine& engine, std::int64_t ms);

    SimulatedDesktop& desktop() { return desktop_; }
    const std::string& lastMessageBox() const { return lastMessage_; }
    const std::string& lastMessageTitle() const { return lastTitle_; }
    int messageBoxCount() const { return messageCount_; }
    // The form whose window has this handle, or nullptr.
    Form* windowOwner(std::uintptr_t handle) const;

private:
    int width_, height_;
    std::int64_t now_ = 0;
    std::uintptr_t nextHandle_ = 0x1000;
    std::map<std::uintptr_t, Form*> windows_;
    SimulatedDesktop desktop_;
    std::string lastMessage_;
    std::string lastTitle_;
    int messageCount_ = 0;
};

}  // namespace forms::headless
