#pragma once
// The lock a guard would hand a program it starts again: the message that carries it, held
// once in secret memory (lock/secret_memory.h) and encrypted for this process only
// (CryptProtectMemory) except while it is written out.
#include <cstddef>
#include <string_view>

#include "lock/secret_memory.h"

#include <windows.h>

namespace forms::win32 {

class ProtectedLock {
public:
    // Replaces what is held; false (nothing is held then) when there was no memory for it.
    bool store(std::string_view message);
    void wipe();
    bool held() const { return size_ != 0; }
    // Writes the message to the pipe in the clear, then encrypts it again; false on a broken pipe.
    bool writeTo(HANDLE pipe);

private:
    void encrypt();
    void decrypt();

    lock::SecretBlock block_;
    std::size_t size_ = 0;
    bool encrypted_ = false;
};

}  // namespace forms::win32
