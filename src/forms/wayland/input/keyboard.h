#pragma once
// A seat's keyboard: the compositor's keymap and modifiers handed to a KeyReader (a new keymap
// taken also while locked), and a held key repeated at the rate and after the delay the
// compositor asks for, from the moment it was pressed. The keymap is read when the first key after it comes, not when it
// comes: the compositor sends it as the lock is asked for, and reading it then would hold up
// the program's answer to the lock.
#include <wayland-client.h>

#include <cstdint>
#include <string>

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

    // The events read so far are dispatched: a key still held starts its repeating now. (Set
    // per key, a burst of presses and releases would set and clear a timer for every key.)
    void settle();

private:
    friend struct KeyboardEvents;
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void onKey(std::uint32_t key, bool pressed);
    // The keymap last sent, read now if it has not been.
    void takePendingKeymap();
    void onRepeatInfo(std::int32_t rate, std::int32_t delay);
    void stopRepeat();
    void onRepeat();

    wl_keyboard* keyboard_;
    InputSink& sink_;
    KeyReader reader_;
    std::string pendingKeymap_;  // a keymap sent and not read yet
    bool keymapPending_ = false;
    std::uint32_t modifiers_[4] = {};  // depressed, latched, locked, group: as last sent
    std::int32_t rate_ = 25;    // repeats a second; 0: no repeating
    std::int32_t delay_ = 600;  // milliseconds before the first repeat
    std::uint32_t repeatKey_ = 0;
    bool repeating_ = false;
    bool repeatSet_ = false;  // its alarm set (at settle)
    Alarm::Clock::time_point repeatFrom_;
    KeyStroke repeatStroke_;
    Alarm repeat_;
};

}  // namespace forms::wayland
