#include "forms/wayland/input/keyboard.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "forms/wayland/input/input_sink.h"
#include "forms/wayland/input/key_text.h"

namespace forms::wayland {
namespace {
// Evdev key codes are the keymap's less 8.
constexpr std::uint32_t kEvdevOffset = 8;

// The locale composing follows: the first of LC_ALL, LC_CTYPE and LANG that is set.
const char* composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return value;
    }
    return "C";
}
}  // namespace

struct KeyboardEvents {
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        static_cast<Keyboard*>(data)->onKeymap(format, fd, size);
    }
    static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Keyboard*>(data)->stopRepeat();
    }
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        static_cast<Keyboard*>(data)->onKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group) {
        static_cast<Keyboard*>(data)->onModifiers(depressed, latched, locked, group);
    }
    static void repeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        static_cast<Keyboard*>(data)->onRepeatInfo(rate, delay);
    }
};

namespace {
const wl_keyboard_listener kListener = {KeyboardEvents::keymap, KeyboardEvents::enter,     KeyboardEvents::leave,
                                        KeyboardEvents::key,    KeyboardEvents::modifiers, KeyboardEvents::repeatInfo};
}  // namespace

Keyboard::Keyboard(wl_keyboard* keyboard, Loop& loop, InputSink& sink)
    : keyboard_(keyboard), sink_(sink), repeat_(loop, [this] { onRepeat(); }) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context_) {
        composeTable_ = xkb_compose_table_new_from_locale(context_, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    wl_keyboard_add_listener(keyboard_, &kListener, this);
}

Keyboard::~Keyboard() {
    dropKeymap();
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (context_) xkb_context_unref(context_);
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard_);
    else wl_keyboard_destroy(keyboard_);
}

void Keyboard::dropKeymap() {
    stopRepeat();
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
}

void Keyboard::onKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    // A new keymap replaces the old at once, also in the middle of a lock: what is typed next
    // is read the new way.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !context_ || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context_, static_cast<const char*>(text),
                                                    strnlen(static_cast<const char*>(text), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    if (!state) {
        if (keymap) xkb_keymap_unref(keymap);
        return;
    }
    dropKeymap();
    keymap_ = keymap;
    state_ = state;
    if (compose_) xkb_compose_state_reset(compose_);
}

void Keyboard::onModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void Keyboard::onRepeatInfo(std::int32_t rate, std::int32_t delay) {
    rate_ = rate < 0 ? 0 : rate;
    delay_ = delay < 0 ? 0 : delay;
    if (rate_ == 0) stopRepeat();
}

bool Keyboard::read(std::uint32_t key, KeyStroke& out) {
    char text[64] = {};
    const bool typed = readInto(key, out, text, sizeof text);
    // What a key typed may be part of a password: no copy is left on the stack.
    explicit_bzero(text, sizeof text);
    return typed;
}

bool Keyboard::readInto(std::uint32_t key, KeyStroke& out, char* text, std::size_t size) {
    const xkb_keycode_t code = key + kEvdevOffset;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
    out.shift = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    out.ctrl = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    out.alt = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (compose_ && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
            case XKB_COMPOSE_COMPOSING: return false;
            case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose_); return false;
            case XKB_COMPOSE_COMPOSED:
                sym = xkb_compose_state_get_one_sym(compose_);
                xkb_compose_state_get_utf8(compose_, text, size);
                xkb_compose_state_reset(compose_);
                out.keysym = sym;
                out.text = typedText(text, out.ctrl, out.alt);
                return true;
            case XKB_COMPOSE_NOTHING: break;
        }
    }
    xkb_state_key_get_utf8(state_, code, text, size);
    out.keysym = sym;
    out.text = typedText(text, out.ctrl, out.alt);
    return true;
}

void Keyboard::onKey(std::uint32_t key, bool pressed) {
    if (!state_) return;
    if (!pressed) {
        if (repeating_ && key == repeatKey_) stopRepeat();
        return;
    }
    stopRepeat();
    KeyStroke press;
    if (!read(key, press)) return;
    if (rate_ > 0 && xkb_keymap_key_repeats(keymap_, key + kEvdevOffset)) {
        repeating_ = true;
        repeatKey_ = key;
        repeatPress_ = press;
        repeat_.armRepeating(Alarm::Clock::now() + std::chrono::milliseconds(delay_),
                             std::chrono::milliseconds(1000 / rate_ > 0 ? 1000 / rate_ : 1));
    }
    sink_.keyPressed(press);
}

void Keyboard::stopRepeat() {
    repeating_ = false;
    repeat_.disarm();
    // The text a held key typed is not kept past its repeating.
    std::fill(repeatPress_.text.begin(), repeatPress_.text.end(), '\0');
    repeatPress_.text.clear();
}

void Keyboard::onRepeat() {
    if (repeating_) sink_.keyPressed(repeatPress_);
}

}  // namespace forms::wayland
