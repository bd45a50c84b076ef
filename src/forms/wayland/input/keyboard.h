#pragma once
// A seat's keyboard read through xkbcommon: the compositor's keymap (taken again whenever it
// sends a new one, also while locked), its modifiers and layouts, composing by the locale's
// table, and repeating a held key at the rate and delay the compositor asks for.
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

#include "forms/wayland/event_loop.h"
#include "forms/wayland/input/key_stroke.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace forms::wayland {

class InputSink;

class Keyboard {
public:
    // Takes the keyboard object; sink hears every key.
    Keyboard(wl_keyboard* keyboard, Loop& loop, InputSink& sink);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    wl_keyboard* proxy() const { return keyboard_; }

private:
    friend struct KeyboardEvents;
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onKey(std::uint32_t key, bool pressed);
    void onModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void onRepeatInfo(std::int32_t rate, std::int32_t delay);
    void stopRepeat();
    void onRepeat();
    // The key read through the keymap and the compose state; false when it types nothing yet
    // (a compose sequence goes on) or was swallowed (one cancelled).
    bool read(std::uint32_t key, KeyStroke& out);
    bool readInto(std::uint32_t key, KeyStroke& out, char* text, std::size_t size);
    void dropKeymap();

    wl_keyboard* keyboard_;
    InputSink& sink_;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    std::int32_t rate_ = 25;   // repeats a second; 0: no repeating
    std::int32_t delay_ = 600;  // milliseconds before the first repeat
    std::uint32_t repeatKey_ = 0;
    bool repeating_ = false;
    KeyStroke repeatPress_;
    Alarm repeat_;
};

}  // namespace forms::wayland
