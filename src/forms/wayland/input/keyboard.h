#pragma once
// A seat's keyboard: the compositor's keymap and modifiers handed to a KeyReader (a new keymap
// taken at once, also while locked), and a held key repeated at the rate and after the delay
// the compositor asks for.
#include <wayland-client.h>

#include <cstdint>

#include "forms/wayland/event_loop.h"
#include "forms/wayland/input/key_reader.h"
#include "forms/wayland/input/key_stroke.h"

namespace forms::wayland {

class InputSink;

class Keyboard {
public:
    // Takes the keyboard object; sink hears every key.
    Keyboard(wl_keyboard* keyboard, Loop& loop, InputSink& sink);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

private:
    friend struct KeyboardEvents;
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onKey(std::uint32_t key, bool pressed);
    void onRepeatInfo(std::int32_t rate, std::int32_t delay);
    void stopRepeat();
    void onRepeat();

    wl_keyboard* keyboard_;
    InputSink& sink_;
    KeyReader reader_;
    std::int32_t rate_ = 25;    // repeats a second; 0: no repeating
    std::int32_t delay_ = 600;  // milliseconds before the first repeat
    std::uint32_t repeatKey_ = 0;
    bool repeating_ = false;
    KeyStroke repeatStroke_;
    Alarm repeat_;
};

}  // namespace forms::wayland
