/*
 * Runs scenario files. runScenario cuts a text into lines, skips blank and comment lines, and
 * gives each remaining line to ScenarioRun::line, which dispatches on its first word. The screen
 * and cmdline lines fill a SetUp that start hands to the factory once; expect, print and actions
 * need the subject that start made. A failed check marks the run failed and the file goes on,
 * while an error before start or a fault of the program stops the file. runCommandLine reads each
 * named file whole, runs it and turns the totals into the exit status.
 */
#include "runner.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "actions.h"
#include "paths.h"
#include "words.h"

namespace scenario {
namespace {

constexpr int kMaxScreenPixels = 65535;

class ScenarioRun {
public:
    ScenarioRun(std::string_view fileName, const SubjectFactory& factory, std::ostream& out)
        : file_(fileName), factory_(factory), out_(out) {}

    // Carries out one line; false when the rest of the file cannot run.
    bool line(int number, std::string_view text) {
        // Stored first so that every report made while carrying out this line, including reports
        // from errors thrown deep inside, carries this number.
        number_ = number;
        try {
            Words words(text);
            const std::string_view instruction = words.word("instruction");
            // The built-in instructions are tested before findAction, so an action with one of
            // these names could never be reached.
            if (instruction == "screen") screen(words);
            else if (instruction == "cmdline") cmdline(words);
            else if (instruction == "start") start(words);
            else if (instruction == "expect") expect(words);
            else if (instruction == "print") print(words);
            else if (const Action action = findAction(instruction)) act(action, words);
            else throw LineError{"unknown instruction '" + std::string(instruction) + "'"};
            // The engine ended the program on a fault of its code: nothing after it would mean anything.
            if (subject_ && subject_->engine().endedByFault()) {
                error("the program failed: " + subject_->engine().fault() + " (the rest of the file is skipped)");
                return false;
            }
            return true;
        } catch (const LineError& e) {
            // Before start, later lines would run on a program set up otherwise than the
            // file says, and every result after that would mislead.
            if (!subject_) {
                error(e.message + " (the rest of the file is skipped)");
                return false;
            }
            // After start, a bad line only marks the run failed; the lines after it still run on
            // the same program.
            error(e.message);
            return true;
        } catch (const std::exception& e) {
            // Any other exception, whether from the program or the runtime, ends the file the same
            // way a fault of the engine does.
            error(std::string("the program failed: ") + e.what() + " (the rest of the file is skipped)");
        } catch (...) {
            error("the program failed (the rest of the file is skipped)");
        }
        return false;
    }

    bool passed() const { return !failed_; }

private:
    void report(const std::string& message) { out_ << file_ << ':' << number_ << ": " << message << '\n'; }
    void error(const std::string& message) {
        failed_ = true;
        report("error: " + message);
    }

    // The factory reads setUp_ only once, at start, so a set-up line after it would change
    // nothing; it is refused instead.
    void requireSetUp(std::string_view instruction) {
        if (subject_) throw LineError{std::string(instruction) + " after start: set-up comes before start"};
    }
    Subject& started() {
        if (!subject_) throw LineError{"the program has not started: start comes first"};
        return *subject_;
    }

    void screen(Words& words) {
        const auto w = words.word("width W");
        const auto h = words.word("height H");
        // The words are read and the line ended before the order check, so after start "screen
        // 800" still reports "missing height H" first.
        words.end();
        requireSetUp("screen");
        // Both sides must lie in 1..65535: "screen 800 600" is taken, while a 0 or a 65536 is a
        // line error.
        setUp_.width = static_cast<int>(parseInteger(w, "width", 1, kMaxScreenPixels));
        setUp_.height = static_cast<int>(parseInteger(h, "height", 1, kMaxScreenPixels));
    }

    void cmdline(Words& words) {
        // The command line is the whole rest of the line as written, blanks included; "cmdline"
        // with nothing after it leaves an empty command line.
        const auto text = words.text();
        requireSetUp("cmdline");
        setUp_.commandLine = std::string(text);
    }

    void start(Words& words) {
        words.end();
        if (subject_) throw LineError{"the program has already started"};
        auto made = factory_(setUp_);
        // Thrown before subject_ is set, so the run still counts as not started and the catch in
        // line skips the rest of the file.
        if (!made) throw LineError{"the program could not be made"};
        subject_ = std::move(made);
        // subject_ is already set when start-up runs, so a fault during start-up is caught by the
        // endedByFault check after the dispatch.
        subject_->start();
    }

    void expect(Words& words) {
        const auto path = words.word("PATH");
        const auto wanted = words.text();
        const std::string got = readPath(started(), path);
        // The text is compared exactly, trailing blanks included: "expect F.C Hello " wants "Hello
        // " with its blank. A mismatch is a failed check rather than an error, so the line is
        // reported without "error:" and the file goes on.
        if (got != wanted) {
            failed_ = true;
            report("expected " + std::string(wanted) + ", got " + got);
        }
    }

    void print(Words& words) {
        const auto path = words.word("PATH");
        words.end();
        report(readPath(started(), path));
    }

    void act(Action action, Words& words) {
        Subject& subject = started();
        // Only actions are refused once the engine has ended; expect and print can still read
        // paths afterwards.
        if (subject.engine().ended()) throw LineError{"the program has ended"};
        action(subject, words);
    }

    std::string file_;
    // Held by reference, so the factory given to the constructor must outlive the run.
    const SubjectFactory& factory_;
    std::ostream& out_;
    int number_ = 0;
    SetUp setUp_;
    bool failed_ = false;
    // Empty until start; whether it is set is what tells set-up lines from the running part of the
    // file.
    std::unique_ptr<Subject> subject_;
};

std::optional<std::string> readWholeFile(const std::string& path, std::string& why) {
    std::error_code ec;
    // Tested first so that a directory is reported as such; passing an error_code makes filesystem
    // failures give false instead of throwing.
    if (std::filesystem::is_directory(path, ec)) {
        why = "is a directory";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // exists is asked only after the open has failed, to tell a missing file from one that is
        // there but cannot be opened.
        why = std::filesystem::exists(path, ec) ? "cannot be opened" : "no such file";
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Only a read error (badbit) counts; reaching the end of the file is the normal way for the
    // copy to finish.
    if (in.bad()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return content.str();
}

void usage(std::ostream& to) { to << "usage: karvelo-scenario FILE...\n"; }

}  // namespace

bool runScenario(std::string_view fileName, std::string_view content, const SubjectFactory& factory,
                 std::ostream& out) {
    ScenarioRun run(fileName, factory, out);
    int number = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t newline = content.find('\n', pos);
        std::string_view text = content.substr(pos, newline == std::string_view::npos ? std::string_view::npos
                                                                                      : newline - pos);
        pos = newline == std::string_view::npos ? content.size() : newline + 1;
        ++number;
        // A carriage return before the newline is dropped, so files with CRLF endings run and
        // compare like LF ones.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (isIgnorable(text)) continue;
        if (!run.line(number, text)) break;
    }
    return run.passed();
}

int runCommandLine(const std::vector<std::string>& args, const SubjectFactory& factory, std::ostream& out,
                   std::ostream& err) {
    std::vector<std::string> files;
    bool options = true;
    for (const auto& arg : args) {
        // "--" ends the options, so a file named "-x" can follow it; a lone "-" is always taken as
        // a file, since an option needs more than one character.
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            usage(out);
            return 0;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            err << "karvelo-scenario: unknown option '" << arg << "'\n";
            usage(err);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        usage(err);
        return 2;
    }
    int passed = 0;
    int failed = 0;
    for (const auto& file : files) {
        std::string why;
        const auto content = readWholeFile(file, why);
        bool ok = false;
        if (content) ok = runScenario(file, *content, factory, out);
        else out << file << ": error: " << why << '\n';
        // A file that could not be read is counted as failed.
        ++(ok ? passed : failed);
        out.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace scenario
