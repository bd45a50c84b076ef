// karvelo-scenario's command line: files, summary, exit status, and no state carried from
// one file to the next. Also a fuzz run: no file content may crash the runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scenario_toy_program.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory of its own, writes scenario files into it, and runs the
// command line against the toy program with output and errors captured.
class ScenarioCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the run's random seed with the test's name, so each test gets its own
        // directory under the temporary path.
        dir_ = fs::temp_directory_path() /
               ("karvelo-scenario-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removes the directory and every file written into it.
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        // Binary mode writes the content byte for byte, with no line-ending translation.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    int run(const std::vector<std::string>& args) {
        // Both streams are emptied first, so each call's output stands alone; the call returns the
        // exit status.
        out_.str("");
        err_.str("");
        return runCommandLine(args, toy::factory(), out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Exit status 2 means a usage error: no files, or an unknown option. Nothing is printed on
// standard output for either.
TEST_F(ScenarioCommandLine, NoFilesIsAUsageError) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("usage: karvelo-scenario FILE..."), std::string::npos);
    EXPECT_EQ(run({"--frobnicate", "x.scn"}), 2);
    EXPECT_EQ(out_.str(), "");
}

// The status is 0 when every file passes and 1 when any fails. Each failed check is printed as
// path:line: message ahead of the summary. A file with two failing checks still counts as one
// failed file.
TEST_F(ScenarioCommandLine, SummaryCountsFilesAndSetsTheStatus) {
    const auto good = write("good.scn", "start\nexpect active Panel\n");
    const auto bad = write("bad.scn", "start\nexpect active Other\nexpect active none\n");
    EXPECT_EQ(run({good, good}), 0);
    EXPECT_EQ(out_.str(), "2 passed, 0 failed\n");
    EXPECT_EQ(run({good, bad}), 1);
    EXPECT_EQ(out_.str(), bad + ":2: expected Other, got Panel\n" + bad + ":3: expected none, got Panel\n" +
                              "1 passed, 1 failed\n");
}

// A missing path and a directory are each reported with their reason and counted as failed files,
// and the good file after them still runs and passes.
TEST_F(ScenarioCommandLine, AFileThatCannotBeReadFailsAndTheRunGoesOn) {
    const auto good = write("good.scn", "start\n");
    const auto missing = (dir_ / "missing.scn").string();
    EXPECT_EQ(run({missing, dir_.string(), good}), 1);
    EXPECT_EQ(out_.str(), missing + ": error: no such file\n" + dir_.string() + ": error: is a directory\n" +
                              "1 passed, 2 failed\n");
    // A file named like an option is still a file after "--".
    EXPECT_EQ(run({"--", "-odd.scn"}), 1);
    // "--" ends option parsing, so "-odd.scn" is looked up as a file and reported missing.
    EXPECT_EQ(out_.str(), "-odd.scn: error: no such file\n0 passed, 1 failed\n");
}

// The first file changes the screen and command line and clicks buttons that alter desktop state.
// The second checks the starting values for all of these and passes only if nothing was carried
// over from the first.
TEST_F(ScenarioCommandLine, EveryFileRunsOnAFreshProgram) {
    const auto first = write("first.scn",
                             "screen 640 480\ncmdline one\nstart\nclick Panel.Command1\nclick Panel.Command6\n"
                             "click Panel.Command7\nclick Panel.Command2\n");
    const auto second = write("second.scn",
                              "start\nexpect Panel.Clicks 0\nexpect Panel.Tag\nexpect desktop.cursorpos 512 384\n"
                              "expect desktop.cursor 0\nexpect desktop.taskbar shown\nexpect desktop.saver off\n"
                              "expect desktop.topmost none\nexpect msgbox\nexpect program running\n");
    EXPECT_EQ(run({first, second}), 0);
    EXPECT_EQ(out_.str(), "2 passed, 0 failed\n");
}

// Odd lines built from the instruction words, real names, numbers and stray bytes: the runner
// must report them line by line and never crash, hang or print anything but its own lines.
TEST(ScenarioFuzz, OddLinesAreReportedNeverFatal) {
    // The list mixes instruction words, real form and control names, numbers out of range, empty
    // and blank words, comment and dot fragments, stray bytes, a NUL and quote characters.
    const std::vector<std::string> words = {
        "start", "screen", "cmdline", "expect", "print", "click", "type", "clear", "scroll", "move",
        "mousedown", "dblclick", "menu", "activate", "close", "wait", "key", "Panel", "Other", "Panel.Text1",
        "Panel.Command2", "Panel.Command5", "Panel.HScroll1", "Panel.Item1", "Panel.Timer1", "Other.Text1",
        "Panel.Text1.Text", "desktop.topmost", "Module1.Probe", "Enter", "Tab", "2", "-1", "0",
        "99999999999999999999", "", " ", "#", ".", "..", "Panel..Text1", "\t", "\xC3", "\xFF\xFE", "\r",
        std::string(1, '\0'), "é", "\\", "\"",
    };
    // A fixed seed makes every run generate the same 300 scripts, so a failing script can be
    // reproduced.
    std::mt19937 random(1998);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> length(0, 5);
    std::uniform_int_distribution<int> separator(0, 9);
    for (int file = 0; file < 300; ++file) {
        // Even-numbered files begin with "start" and odd ones do not, so both the before-start and
        // after-start handling are exercised.
        std::string script = file % 2 == 0 ? "start\n" : "";
        for (int line = 0; line < 12; ++line) {
            const int n = length(random);
            for (int w = 0; w < n; ++w) {
                // About one separator in ten is a double blank, which the runner reports as an
                // error of its own.
                if (w > 0) script += separator(random) == 0 ? "  " : " ";
                script += words[pick(random)];
            }
            // About one line in ten ends with CRLF.
            script += separator(random) == 0 ? "\r\n" : "\n";
        }
        std::ostringstream out;
        // The script is given straight to runScenario, with no file on disk.
        ASSERT_NO_THROW(runScenario("f.scn", script, toy::factory(), out)) << script;
        std::istringstream lines(out.str());
        // rfind with position 0 tests for a prefix: every printed line must begin with the file's
        // name and a colon.
        for (std::string printed; std::getline(lines, printed);)
            EXPECT_EQ(printed.rfind("f.scn:", 0), 0u) << "stray output line in\n" << script;
    }
}

}  // namespace
}  // namespace scenario
