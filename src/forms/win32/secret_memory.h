#pragma once
// The one place a process of the lock keeps its lock's secret (the password, with the mode and
// the marquee, as the guard's record): pages of their own, locked against paging out
// (VirtualLock) as far as the working set allows, wiped before they are replaced or given back,
// never copied. Optionally encrypted in place for this process only (CryptProtectMemory) while
// it is not being read.
#include <cstddef>
#include <string>
#include <string_view>

namespace forms::win32 {

class SecretMemory {
public:
    SecretMemory() = default;
    ~SecretMemory() { clear(); }
    SecretMemory(const SecretMemory&) = delete;
    SecretMemory& operator=(const SecretMemory&) = delete;

    // Replaces what is held; false when no memory could be had (what was held then stays).
    bool store(std::string_view bytes);
    void clear();
    bool held() const { return data_ != nullptr; }
    // Whether the bytes held are these (false while they are encrypted).
    bool holds(std::string_view bytes) const;
    // The bytes held, while they are not encrypted; valid until the next call.
    std::string_view view() const;

    // Encrypts the bytes in place; false when Windows could not (they then stay as they are).
    bool protect();
    void unprotect();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;      // bytes held
    std::size_t capacity_ = 0;  // pages reserved
    bool protected_ = false;
};

// Wipes a text's characters (its whole buffer) and empties it.
void wipeText(std::wstring& text);
void wipeText(std::u16string& text);

}  // namespace forms::win32
