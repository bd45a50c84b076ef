// Keys read through the compositor's keymap: what each layout types, the layout group and
// modifiers the compositor reports, a keymap replaced in the middle, dead keys composing, and
// the keys that act rather than type.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "forms/wayland/input/key_reader.h"

namespace forms::wayland {
namespace {

// A keymap as a compositor sends it: the layouts' keymap written out as text.
struct Keymap {
    std::string text;
    std::uint32_t shift = 0, ctrl = 0;
};

Keymap keymapOf(const char* layouts) {
    Keymap out;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap) {
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        out.text = text;
        free(text);
        out.shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        out.ctrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return out;
}

std::string typed(KeyReader& reader, std::uint32_t key) {
    KeyStroke stroke;
    if (!reader.press(key, stroke)) return "(nothing)";
    return stroke.text;
}

TEST(KeyReader, TypesWhatTheLayoutAndTheModifiersSay) {
    const Keymap us = keymapOf("us");
    ASSERT_FALSE(us.text.empty()) << "no keymap from xkeyboard-config's us layout";
    KeyReader reader("C");
    EXPECT_FALSE(reader.hasKeymap());
    EXPECT_EQ(typed(reader, KEY_A), "(nothing)");  // no keymap yet: no key is read
    ASSERT_TRUE(reader.takeKeymap(us.text));
    EXPECT_EQ(typed(reader, KEY_A), "a");
    EXPECT_EQ(typed(reader, KEY_Y), "y");
    reader.setModifiers(us.shift, 0, 0, 0);
    EXPECT_EQ(typed(reader, KEY_A), "A");
    EXPECT_EQ(typed(reader, KEY_1), "!");
    reader.setModifiers(us.ctrl, 0, 0, 0);
    KeyStroke stroke;
    ASSERT_TRUE(reader.press(KEY_A, stroke));
    EXPECT_TRUE(stroke.ctrl);
    EXPECT_EQ(stroke.keysym, static_cast<std::uint32_t>(XKB_KEY_a));
    EXPECT_EQ(stroke.text, "") << "Ctrl+A is a command, not a letter typed";
}

TEST(KeyReader, FollowsTheLayoutGroupAndANewKeymap) {
    const Keymap usDe = keymapOf("us,de");
    KeyReader reader("C");
    ASSERT_TRUE(reader.takeKeymap(usDe.text));
    EXPECT_EQ(typed(reader, KEY_Y), "y");
    reader.setModifiers(0, 0, 0, 1);  // the second layout
    EXPECT_EQ(typed(reader, KEY_Y), "z");
    EXPECT_EQ(typed(reader, KEY_SEMICOLON), "ö");

    // The compositor changes the keymap while locked: the next key is read the new way.
    const Keymap fr = keymapOf("fr");
    ASSERT_TRUE(reader.takeKeymap(fr.text));
    reader.setModifiers(0, 0, 0, 0);
    EXPECT_EQ(typed(reader, KEY_Q), "a");
    // One that cannot be read leaves the one in use.
    EXPECT_FALSE(reader.takeKeymap("xkb_keymap { this is no keymap"));
    EXPECT_EQ(typed(reader, KEY_Q), "a");
}

TEST(KeyReader, DeadKeysComposeByTheLocalesTable) {
    KeyReader reader("en_US.UTF-8");
    ASSERT_TRUE(reader.takeKeymap(keymapOf("de").text));
    KeyStroke stroke;
    if (reader.press(KEY_GRAVE, stroke) && stroke.keysym == XKB_KEY_dead_circumflex)
        GTEST_SKIP() << "no compose table for en_US.UTF-8 here (libx11-data)";
    EXPECT_EQ(typed(reader, KEY_A), "â");
    // A sequence that leads nowhere types nothing, and the next key is read afresh.
    EXPECT_EQ(typed(reader, KEY_GRAVE), "(nothing)");
    EXPECT_EQ(typed(reader, KEY_Q), "(nothing)");  // ^ then q: no such character
    EXPECT_EQ(typed(reader, KEY_Q), "q");
}

TEST(KeyReader, KeysThatActTypeNothing) {
    KeyReader reader("C");
    ASSERT_TRUE(reader.takeKeymap(keymapOf("us").text));
    struct Case {
        std::uint32_t key;
        std::uint32_t keysym;
    };
    for (const Case c : {Case{KEY_ENTER, XKB_KEY_Return}, Case{KEY_TAB, XKB_KEY_Tab},
                         Case{KEY_BACKSPACE, XKB_KEY_BackSpace}, Case{KEY_ESC, XKB_KEY_Escape},
                         Case{KEY_DELETE, XKB_KEY_Delete}}) {
        KeyStroke stroke;
        ASSERT_TRUE(reader.press(c.key, stroke)) << c.key;
        EXPECT_EQ(stroke.keysym, c.keysym) << c.key;
        EXPECT_EQ(stroke.text, "") << c.key;
    }
    EXPECT_TRUE(reader.repeats(KEY_A));
    EXPECT_FALSE(reader.repeats(KEY_LEFTSHIFT));
}

}  // namespace
}  // namespace forms::wayland
