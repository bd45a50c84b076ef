#pragma once
// One more on a counter for as long as it lives: "our own calls are running" marks that may
// nest (a backend mirroring the runtime into its widgets, or quieting the window system's
// answers to its own calls), put back however the scope is left.
namespace forms {

class ScopedCount {
public:
    explicit ScopedCount(int& count) : count_(count) { ++count_; }
    ~ScopedCount() { --count_; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

private:
    int& count_;
};

}  // namespace forms
