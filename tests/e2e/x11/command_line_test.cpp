// The auto-start password leaves the process's visible command line; nothing else changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/x11/launch/command_line.h"

namespace {

// Arguments laid out as exec lays them: back to back, each ending in NUL.
struct Args {
    // Each word is copied into one block, followed by a NUL, and its start offset is recorded.
    explicit Args(const std::vector<std::string>& words) {
        for (const auto& w : words) {
            offsets.push_back(block.size());
            block.insert(block.end(), w.begin(), w.end());
            block.push_back('\0');
        }
        // The pointers are taken only once the block is complete, because growing the block while
        // filling it can move its storage.
        for (std::size_t o : offsets) argv.push_back(block.data() + o);
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(offsets.size()); }
    // What /proc/PID/cmdline shows of the arguments after the program's name.
    std::string visible() const {
        // This needs at least two words, since offsets[1] is the start of the first argument after
        // the program name.
        std::string out(block.begin() + static_cast<std::ptrdiff_t>(offsets[1]), block.end());
        return out;
    }
    std::vector<char> block;
    std::vector<std::size_t> offsets;
    // These point into the block, so the block must not be resized after construction.
    std::vector<char*> argv;
};

TEST(CommandLine, JoinsArgumentsWithSingleBlanks) {
    Args args({"karvelo98", "\\my", "pass\\Hello", "there\\a"});
    EXPECT_EQ(forms::x11::joinArguments(args.argc(), args.argv.data()), "\\my pass\\Hello there\\a");
    Args none({"karvelo98"});
    EXPECT_EQ(forms::x11::joinArguments(none.argc(), none.argv.data()), "");
}

TEST(CommandLine, BlanksThePasswordOfAnAutoStartLine) {
    struct Case {
        std::vector<std::string> words;
        std::string shown;  // the visible arguments afterwards, NULs dropped
    };
    const std::vector<Case> cases = {
        {{"k", "\\secret\\Marquee\\b"}, "\\\\Marquee\\b"},
        {{"k", "\\two", "words\\a", "b\\c"}, "\\\\a b\\c"},  // the password spanned two arguments
        {{"k", "\\onlypassword"}, "\\"},
    };
    for (const auto& c : cases) {
        Args args(c.words);
        // The password is blanked in place, so the total byte count must stay the same.
        const std::size_t before = args.block.size();
        EXPECT_TRUE(forms::x11::blankAutoStartPassword(args.argc(), args.argv.data()));
        EXPECT_EQ(args.block.size(), before);
        std::string shown;
        // NULs are dropped here. In the two-argument case the expected blank between "a" and "b"
        // shows that the line is laid out anew inside the old bytes.
        for (char ch : args.visible())
            if (ch != '\0') shown += ch;
        EXPECT_EQ(shown, c.shown);
        // This search covers every visible byte, NUL-padded leftovers included, not just the
        // filtered text.
        EXPECT_EQ(args.visible().find("secret"), std::string::npos);
    }
}

TEST(CommandLine, LeavesOtherLinesAlone) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"k"}, {"k", "plain"}, {"k", "\\\\Marquee\\a"}, {"k", "x\\secret\\b"}}) {
        Args args(words);
        const std::vector<char> before = args.block;
        EXPECT_FALSE(forms::x11::blankAutoStartPassword(args.argc(), args.argv.data()));
        EXPECT_EQ(args.block, before);
    }
}

}  // namespace
