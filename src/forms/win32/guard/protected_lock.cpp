/*
 * Keeps the lock message once in a secret block padded to CryptProtectMemory's block size and
 * encrypted for this process; store copies it in and encrypts, writeTo decrypts just long enough
 * to write it to a pipe, then encrypts again, and wipe releases it.
 */
#include "forms/win32/guard/protected_lock.h"

#include <cstring>

#include "forms/win32/lock/guard_link.h"

// After <windows.h>, which it needs.
#include <dpapi.h>

namespace forms::win32 {
namespace {

// What CryptProtectMemory works on: whole blocks.
std::size_t blocksFor(std::size_t size) {
    // Rounds up to whole blocks: with a block size of 16, a 20-byte message takes (20 + 15) / 16 *
    // 16 = 32 bytes.
    return (size + CRYPTPROTECTMEMORY_BLOCK_SIZE - 1) / CRYPTPROTECTMEMORY_BLOCK_SIZE * CRYPTPROTECTMEMORY_BLOCK_SIZE;
}

}  // namespace

bool ProtectedLock::store(std::string_view message) {
    wipe();
    // An empty message is refused and leaves nothing held, since held() reads size_ != 0.
    if (message.empty() || !block_.make(blocksFor(message.size()))) return false;
    std::memcpy(block_.data(), message.data(), message.size());
    size_ = message.size();
    encrypt();
    return true;
}

void ProtectedLock::wipe() {
    block_.release();
    size_ = 0;
    encrypted_ = false;
}

void ProtectedLock::encrypt() {
    // Where Windows cannot, the message stays in the clear, in its one place.
    encrypted_ = CryptProtectMemory(block_.data(), static_cast<DWORD>(blocksFor(size_)),
                                    CRYPTPROTECTMEMORY_SAME_PROCESS) != FALSE;
}

void ProtectedLock::decrypt() {
    // Only a block that was encrypted is decrypted; one left in the clear is used as it is.
    if (encrypted_)
        CryptUnprotectMemory(block_.data(), static_cast<DWORD>(blocksFor(size_)), CRYPTPROTECTMEMORY_SAME_PROCESS);
    encrypted_ = false;
}

bool ProtectedLock::writeTo(HANDLE pipe) {
    if (!held()) return false;
    decrypt();
    const bool written = writeAll(pipe, std::string_view(reinterpret_cast<const char*>(block_.data()), size_));
    encrypt();
    return written;
}

}  // namespace forms::win32
