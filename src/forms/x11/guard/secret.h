#pragma once
// The lock the guard would bring back: its mode, password and marquee. Kept in memory locked
// against swapping where the system allows it, left out of core dumps, and wiped when it is
// replaced or the guard ends. Never printed or logged.
#include <cstddef>
#include <cstdint>

namespace forms::x11::guard {

class Secret {
public:
    Secret() = default;
    ~Secret() { wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Replaces what is held; false when there was no memory for it (what was held stays).
    bool store(char mode, const char* password, std::uint32_t passwordLength, const char* marquee,
               std::uint32_t marqueeLength);
    void wipe();
    bool held() const { return data_ != nullptr; }

    char mode() const { return mode_; }
    const char* password() const { return data_; }
    std::uint32_t passwordLength() const { return passwordLength_; }
    const char* marquee() const { return data_ + passwordLength_; }
    std::uint32_t marqueeLength() const { return marqueeLength_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    char mode_ = 0;
    std::uint32_t passwordLength_ = 0;
    std::uint32_t marqueeLength_ = 0;
};

}  // namespace forms::x11::guard
