// What a guard is told to bring back: the lock on screen as an auto-start line's fields, read
// without loading any form; and a resumed start that puts the same lock up again.
#include <gtest/gtest.h>

#include "forms/headless/headless_backend.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "screens/saver_lock_screen.h"
#include "startup/program.h"

namespace karvelo {
namespace {

struct Case {
    const char* line;
    bool locked;
    const char* mode;
    const char* password;
    const char* marquee;
};

TEST(LockSnapshot, NamesTheLockOnScreenAndLoadsNothing) {
    const Case cases[] = {
        {"\\s3cret\\Marquee text\\a", true, "a", "s3cret", "Marquee text"},
        {"\\s3cret\\Gone fishing\\b", true, "b", "s3cret", "Gone fishing"},
        {"\\pw\\Marquee\\xxa", true, "a", "pw", "Marquee"},  // only the mode field's last letter counts
        {"\\pw\\Marquee\\c", false, "", "", ""},              // the ready window is no lock screen
        {"", false, "", "", ""},                              // the options dialog neither
    };
    for (const Case& c : cases) {
        forms::headless::HeadlessBackend backend;
        Program program(backend, c.line);
        program.start();
        const bool form1Loaded = program.engine().instance<Form1>().loaded();
        const bool form3Loaded = program.engine().instance<Form3>().loaded();
        const auto snapshot = program.lockSnapshot();
        ASSERT_EQ(snapshot.has_value(), c.locked) << c.line;
        EXPECT_EQ(program.engine().instance<Form1>().loaded(), form1Loaded) << c.line;
        EXPECT_EQ(program.engine().instance<Form3>().loaded(), form3Loaded) << c.line;
        if (!snapshot) continue;
        EXPECT_EQ(snapshot->mode, c.mode) << c.line;
        EXPECT_EQ(snapshot->password, c.password) << c.line;
        EXPECT_EQ(snapshot->marquee, c.marquee) << c.line;
    }
}

TEST(LockSnapshot, AResumedStartPutsTheSameLockUpAgainBackslashesAndAll) {
    for (const char* mode : {"a", "b"}) {
        const Module1::AutoStartFields fields{"pa\\ss\\", "Back\\soon", mode};
        forms::headless::HeadlessBackend backend;
        Program program(backend, "");
        program.startResumed(fields);
        const auto snapshot = program.lockSnapshot();
        ASSERT_TRUE(snapshot.has_value()) << mode;
        EXPECT_EQ(snapshot->mode, mode);
        EXPECT_EQ(snapshot->password, fields.password);
        EXPECT_EQ(snapshot->marquee, fields.marquee);
        Form2& options = program.engine().instance<Form2>();
        EXPECT_EQ(options.Text1.text(), fields.password);
        EXPECT_EQ(options.Text3.text(), fields.password);
        EXPECT_FALSE(options.visible());
    }
}

}  // namespace
}  // namespace karvelo
