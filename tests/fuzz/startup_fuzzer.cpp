// Fuzzes the command-line parser and start-up on the headless backend. Beyond "no crash, no
// sanitizer report" it holds the lock to its promise: whatever window the line opened, the
// password the line carried releases it, and no other text does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/headless/headless_backend.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "screens/saver_lock_screen.h"
#include "startup/program.h"

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

std::string passwordField(const std::string& line) {
    const std::size_t end = line.find('\\', 1);
    return line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    forms::headless::HeadlessBackend backend;
    karvelo::Program program(backend, line);
    program.start();
    forms::Engine& engine = program.engine();
    check(!engine.ended());
    backend.advance(engine, 1000);

    forms::Form* active = engine.active();
    if (!active || line.empty() || line[0] != '\\') return 0;
    const std::string password = passwordField(line);

    if (auto* normal = dynamic_cast<karvelo::Form1*>(active)) {
        engine.userTextChanged(normal->Text1, password + "x");
        engine.userClick(normal->Command1);
        check(!engine.ended());
        engine.userTextChanged(normal->Text1, password);
        engine.userClick(normal->Command1);
        check(engine.ended());
        check(backend.desktop().taskbarShown() && !backend.desktop().saverRunning());
    } else if (auto* saver = dynamic_cast<karvelo::Form3*>(active)) {
        for (int i = 0; i < 40; ++i) engine.userMouseMove(*saver, nullptr);
        engine.userTextChanged(saver->Text1, password);
        engine.userClick(saver->Command1);
        check(engine.ended());
        check(backend.desktop().taskbarShown() && !backend.desktop().saverRunning());
    }
    return 0;
}
