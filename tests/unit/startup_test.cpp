// Start-up takes any command line: random bytes, backslashes and NULs included.
#include <gtest/gtest.h>

#include <random>

#include "forms/headless/headless_backend.h"
#include "options/options_dialog.h"
#include "startup/program.h"

namespace karvelo {
namespace {

// Builds a line of 0 to 64 characters. For each one, pick 0 adds a backslash, pick 1 adds one of
// 'a', 'b' or 'c', and picks 2 and 3 add any byte, NUL included. So about half the characters are
// random bytes.
std::string randomLine(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(0, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 3);
    std::string line;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        // Backslashes and mode letters often, so that every road through the parser is taken.
        switch (pick(rng)) {
            case 0: line += '\\'; break;
            case 1: line += "abc"[byte(rng) % 3]; break;
            default: line += static_cast<char>(byte(rng));
        }
    }
    // Three times in four the line starts with a backslash, which is the case where the program
    // takes a password.
    if (pick(rng) != 0) line.insert(line.begin(), '\\');
    return line;
}

TEST(StartUp, AnyCommandLineStartsTheProgramAndFillsBothPasswordBoxesAlike) {
    // A fixed seed makes each round's line the same on every run, so the round number printed with
    // a failure reproduces it.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 500; ++round) {
        const std::string line = randomLine(rng);
        // A new backend and Program each round, so no state carries from one line to the next.
        forms::headless::HeadlessBackend backend;
        Program program(backend, line);
        program.start();
        ASSERT_FALSE(program.engine().ended()) << round;
        Form2& options = program.engine().instance<Form2>();
        if (!line.empty() && line[0] == '\\') {
            // The text between the leading backslash and the next one. For "\abc\x" that is "abc".
            // With no second backslash, find gives npos, npos - 1 is huge, and substr takes the
            // rest: "\abc" also gives "abc".
            const std::string password = line.substr(1, line.find('\\', 1) - 1);
            EXPECT_EQ(options.Text1.text(), password) << round;
            EXPECT_EQ(options.Text3.text(), password) << round;
            EXPECT_FALSE(options.visible());
        } else {
            EXPECT_TRUE(options.visible()) << round;
        }
    }
}

}  // namespace
}  // namespace karvelo
