#pragma once
// What a scenario drives: a program on the headless backend, made fresh for every file from
// the file's set-up. The runner knows the program only through this, so it can run any
// program built on the forms runtime.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "forms/engine.h"
#include "forms/headless/headless_backend.h"

namespace scenario {

struct SetUp {
    int width = 1024;
    int height = 768;
    std::string commandLine;
};

class Subject {
public:
    virtual ~Subject() = default;
    virtual forms::Engine& engine() = 0;
    virtual forms::headless::HeadlessBackend& backend() = 0;
    // Runs the program's start-up and lets the first activations happen.
    virtual void start() = 0;
    // A value the program keeps outside its forms ("Module1.PasswordSlot"), written as a
    // scenario compares it; nullopt when the program has no value of that name.
    virtual std::optional<std::string> moduleValue(std::string_view path) = 0;
};

using SubjectFactory = std::function<std::unique_ptr<Subject>(const SetUp&)>;

}  // namespace scenario
