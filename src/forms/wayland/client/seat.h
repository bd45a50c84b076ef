#pragma once
// One seat: its keyboard and its pointer, made and dropped as the compositor says the seat has
// them, and reporting to the program once it asks for input.
#include <wayland-client.h>

#include <cstdint>
#include <memory>

namespace forms::wayland {

class Keyboard;
class Pointer;
class Loop;
class InputSink;

class Seat {
public:
    Seat(wl_registry* registry, std::uint32_t globalName, std::uint32_t version);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    std::uint32_t globalName() const { return globalName_; }
    // From now on its devices report to sink (key repeats on loop).
    void startInput(Loop& loop, InputSink& sink);
    void stopInput();
    // The events read so far are dispatched (Connection::settleInput).
    void settleInput();

private:
    static void onCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void onName(void* data, wl_seat* seat, const char* name);
    void applyCapabilities();

    std::uint32_t globalName_;
    wl_seat* seat_ = nullptr;
    std::uint32_t capabilities_ = 0;
    Loop* loop_ = nullptr;
    InputSink* sink_ = nullptr;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Pointer> pointer_;
};

}  // namespace forms::wayland
