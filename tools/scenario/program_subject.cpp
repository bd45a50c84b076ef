/*
 * Wraps the real program as a scenario Subject, built on a headless backend sized from the file's
 * set-up, and hands it to the runner through a factory that makes a fresh one per call. The engine
 * and backend pass straight through, and moduleValue answers two fixed slot names, with nullopt
 * for any other name.
 */
#include "program_subject.h"

#include "settings/module1_slots.h"
#include "startup/program.h"

namespace scenario {
namespace {

class ProgramSubject : public Subject {
public:
    explicit ProgramSubject(const SetUp& setUp)
        : backend_(setUp.width, setUp.height), program_(backend_, setUp.commandLine) {}

    forms::Engine& engine() override { return program_.engine(); }
    forms::headless::HeadlessBackend& backend() override { return backend_; }
    void start() override { program_.start(); }

    std::optional<std::string> moduleValue(std::string_view path) override {
        // An empty slot reads as "unset", so a scenario can expect that word rather than an empty
        // value.
        if (path == "Module1.PasswordSlot") return karvelo::Module1::PasswordSlotValue().value_or("unset");
        if (path == "Module1.SensitivitySlot") {
            const auto value = karvelo::Module1::SensitivitySlotValue();
            return value ? std::to_string(*value) : "unset";
        }
        return std::nullopt;
    }

private:
    // Declared first so that it outlives the program, whose windows it holds.
    forms::headless::HeadlessBackend backend_;
    karvelo::Program program_;
};

}  // namespace

SubjectFactory programFactory() {
    return [](const SetUp& setUp) -> std::unique_ptr<Subject> { return std::make_unique<ProgramSubject>(setUp); };
}

}  // namespace scenario
