#include "forms/wayland/input/key_reader.h"

#include <string.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "forms/wayland/input/key_text.h"

namespace forms::wayland {
namespace {
// Evdev key codes are the keymap's less 8.
constexpr std::uint32_t kEvdevOffset = 8;

const char* composeLocale() {
    // The first non-empty one wins; for example, with LC_ALL empty and LC_CTYPE unset, LANG is
    // used.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') return value;
    }
    return "C";
}
}  // namespace

// If the context cannot be made, takeKeymap always returns false, so no key is ever read.
KeyReader::KeyReader(const char* locale) : composeLocale_(locale ? locale : composeLocale()) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

void KeyReader::loadCompose() {
    // Set before the attempt, so a table that fails to load is not tried again on every key; keys
    // are then read without composing.
    composeLoaded_ = true;
    composeTable_ = xkb_compose_table_new_from_locale(context_, composeLocale_.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
}

KeyReader::~KeyReader() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (context_) xkb_context_unref(context_);
}

bool KeyReader::takeKeymap(std::string_view text) {
    if (!context_ || text.empty()) return false;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context_, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    // Both objects are built before the old ones are touched, so a failure keeps the previous
    // keymap and state in use.
    if (!state) {
        if (keymap) xkb_keymap_unref(keymap);
        return false;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    // Looked up once a keymap, not at every key (a name is compared with each modifier's).
    shift_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    ctrl_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CTRL);
    alt_ = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_ALT);
    // A sequence begun under the old keymap is not finished under the new one.
    if (compose_) xkb_compose_state_reset(compose_);
    return true;
}

void KeyReader::setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group) {
    // Without a keymap the masks are dropped; Keyboard resends its stored masks after taking one.
    // The depressed and latched groups are passed as zero, and the group as the locked layout.
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

bool KeyReader::repeats(std::uint32_t key) const {
    // Keymap codes are evdev codes plus eight; for example, evdev 30 becomes keycode 38.
    return keymap_ && xkb_keymap_key_repeats(keymap_, key + kEvdevOffset) != 0;
}

bool KeyReader::press(std::uint32_t key, KeyStroke& out) {
    if (!state_) return false;
    if (!composeLoaded_) loadCompose();
    // xkbcommon writes NUL-terminated text, truncated to fit these 64 bytes.
    char text[64] = {};
    const bool typed = read(key, out, text, sizeof text);
    // What a key typed may be part of a password: no copy is left on the stack.
    explicit_bzero(text, sizeof text);
    return typed;
}

bool KeyReader::read(std::uint32_t key, KeyStroke& out, char* text, std::size_t size) {
    const xkb_keycode_t code = key + kEvdevOffset;
    // xkbcommon gives NoSymbol for a key that yields several symbols.
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
    // Modifiers are the effective ones, which include latched and locked modifiers as well as
    // those held down.
    out.shift = xkb_state_mod_index_is_active(state_, shift_, XKB_STATE_MODS_EFFECTIVE) > 0;
    out.ctrl = xkb_state_mod_index_is_active(state_, ctrl_, XKB_STATE_MODS_EFFECTIVE) > 0;
    out.alt = xkb_state_mod_index_is_active(state_, alt_, XKB_STATE_MODS_EFFECTIVE) > 0;
    // A keysym the compose table ignores, such as a modifier, skips the switch and is read
    // plainly.
    if (compose_ && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
            case XKB_COMPOSE_COMPOSING: return false;
            // Resetting lets the next key start a fresh sequence; the cancelling key itself types
            // nothing.
            case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose_); return false;
            case XKB_COMPOSE_COMPOSED:
                sym = xkb_compose_state_get_one_sym(compose_);
                // The composed text goes into the caller's buffer, which press wipes afterwards.
                xkb_compose_state_get_utf8(compose_, text, size);
                xkb_compose_state_reset(compose_);
                out.keysym = sym;
                out.text = typedText(text, out.ctrl, out.alt);
                return true;
            case XKB_COMPOSE_NOTHING: break;
        }
    }
    // The plain path: the key is in no sequence, or there is no compose table.
    xkb_state_key_get_utf8(state_, code, text, size);
    out.keysym = sym;
    out.text = typedText(text, out.ctrl, out.alt);
    return true;
}

}  // namespace forms::wayland
