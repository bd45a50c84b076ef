/*
 * Keeps the headless backend's windows as a map from handle to form and hands out handles from a
 * counter that steps by four. It records the last message box instead of showing one. It also
 * drives a virtual clock that only advance moves: advance fires the engine's timers at their due
 * times, then settles the clock on the target.
 */
#include "forms/headless/headless_backend.h"

#include "forms/engine.h"

namespace forms::headless {

HeadlessBackend::HeadlessBackend(int screenWidth, int screenHeight) : width_(screenWidth), height_(screenHeight) {
    desktop_.reset(width_, height_);
    desktop_.isOwnWindow = [this](user32::Hwnd h) { return windows_.count(h) != 0; };
}

// A borderless window's outer size is its client area; a fixed tool window adds its frame.
Size HeadlessBackend::frameExtra(BorderStyle style) {
    return style == BorderStyle::FixedToolWindow ? ToolFrame::extra(twipsPerPixel()) : Size{0, 0};
}

std::uintptr_t HeadlessBackend::createWindow(Form& form) {
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += 4;
    windows_[handle] = &form;
    return handle;
}

void HeadlessBackend::destroyWindow(Form& form) { windows_.erase(form.handle()); }

void HeadlessBackend::messageBox(const std::string& title, const std::string& text) {
    lastTitle_ = title;
    lastMessage_ = text;
    ++messageCount_;
}

Menu* HeadlessBackend::popupMenu(Form&, Menu&) { return nullptr; }

void HeadlessBackend::advance(Engine& engine, std::int64_t ms) {
    const std::int64_t target = now_ + (ms > 0 ? ms : 0);
    // A negative ms counts as zero. Each pass asks the engine again for the next due time, so a
    // timer that a run makes due again inside the target also fires. An overdue time never moves
    // the clock back. For example, with now at 0 and a timer due at 100 and again at 200,
    // advance(250) runs timers at 100 and 200 and then leaves now at 250.
    for (auto due = engine.nextTimerDue(); due && *due <= target; due = engine.nextTimerDue()) {
        if (*due > now_) now_ = *due;
        engine.runDueTimers(now_);
    }
    now_ = target;
}

Form* HeadlessBackend::windowOwner(std::uintptr_t handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

}  // namespace forms::headless
