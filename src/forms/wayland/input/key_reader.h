#pragma once
// Keys read the way the compositor's keymap says: the keymap (replaced whenever the compositor
// sends a new one), the modifiers and the layout group it reports, and composing by the
// locale's table (dead keys, the compose key). Apart from any connection: it takes the
// keymap's text and evdev key codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/wayland/input/key_stroke.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace forms::wayland {

class KeyReader {
public:
    // locale: the compose table's (nullptr: the first of LC_ALL, LC_CTYPE and LANG set, else C).
    explicit KeyReader(const char* locale = nullptr);
    ~KeyReader();
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;

    // Takes a keymap in the XKB text format; false (the old one kept) when it cannot be read.
    bool takeKeymap(std::string_view text);
    bool hasKeymap() const { return state_ != nullptr; }
    void setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    // A key (evdev code) went down: what it types. false when it types nothing yet (a compose
    // sequence goes on) or nothing at all (one cancelled), or there is no keymap.
    bool press(std::uint32_t key, KeyStroke& out);
    // Whether the keymap repeats the key while it is held.
    bool repeats(std::uint32_t key) const;

private:
    bool read(std::uint32_t key, KeyStroke& out, char* text, std::size_t size);
    // The locale's compose table is read at the first key, not at the start: reading it takes
    // longer than anything else before the lock is asked for.
    void loadCompose();

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::uint32_t shift_ = 0, ctrl_ = 0, alt_ = 0;  // the keymap's modifier indices
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    std::string composeLocale_;
    bool composeLoaded_ = false;
};

}  // namespace forms::wayland
