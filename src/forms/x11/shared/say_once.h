#pragma once
// A line said on standard error once until the condition it tells of is over: a program that
// keeps trying the same thing would otherwise fill the log. Plain C: the launcher and the guard
// use it as well as the program.
#include <unistd.h>

#include <cstring>

namespace forms::x11 {

class SayOnce {
public:
    explicit constexpr SayOnce(const char* line) : line_(line) {}

    // Says the line unless it was said since the last over().
    void say() {
        if (said_) return;
        said_ = true;
        // One write: a line is never interleaved with another process's.
        const ssize_t written = write(STDERR_FILENO, line_, std::strlen(line_));
        static_cast<void>(written);
    }
    // The condition is over: the line is said again the next time it holds.
    void over() { said_ = false; }
    bool said() const { return said_; }

private:
    const char* line_;
    bool said_ = false;
};

}  // namespace forms::x11
