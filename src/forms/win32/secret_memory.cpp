#include "forms/win32/secret_memory.h"

#include <cstring>

#include <windows.h>
// After <windows.h>, which it needs.
#include <dpapi.h>

namespace forms::win32 {
namespace {

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

bool SecretMemory::store(std::string_view bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // Room for the bytes rounded up to the encryption's block, in whole pages.
    const std::size_t capacity =
        roundUp(roundUp(bytes.size() + 1, CRYPTPROTECTMEMORY_BLOCK_SIZE), info.dwPageSize);
    void* region = VirtualAlloc(nullptr, capacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!region) return false;
    // May be refused (a working set too small): the secret is then only as safe as any page.
    VirtualLock(region, capacity);
    clear();
    data_ = static_cast<char*>(region);
    capacity_ = capacity;
    size_ = bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    return true;
}

void SecretMemory::clear() {
    if (!data_) return;
    SecureZeroMemory(data_, capacity_);
    VirtualUnlock(data_, capacity_);
    VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = capacity_ = 0;
    protected_ = false;
}

bool SecretMemory::holds(std::string_view bytes) const {
    return data_ && !protected_ && size_ == bytes.size() && std::memcmp(data_, bytes.data(), size_) == 0;
}

std::string_view SecretMemory::view() const {
    return data_ && !protected_ ? std::string_view(data_, size_) : std::string_view();
}

bool SecretMemory::protect() {
    if (!data_ || protected_) return protected_;
    const DWORD length = static_cast<DWORD>(roundUp(size_ + 1, CRYPTPROTECTMEMORY_BLOCK_SIZE));
    protected_ = CryptProtectMemory(data_, length, CRYPTPROTECTMEMORY_SAME_PROCESS) != FALSE;
    return protected_;
}

void SecretMemory::unprotect() {
    if (!data_ || !protected_) return;
    const DWORD length = static_cast<DWORD>(roundUp(size_ + 1, CRYPTPROTECTMEMORY_BLOCK_SIZE));
    CryptUnprotectMemory(data_, length, CRYPTPROTECTMEMORY_SAME_PROCESS);
    protected_ = false;
}

void wipeText(std::wstring& text) {
    text.resize(text.capacity());
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

void wipeText(std::u16string& text) {
    text.resize(text.capacity());
    SecureZeroMemory(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

}  // namespace forms::win32
