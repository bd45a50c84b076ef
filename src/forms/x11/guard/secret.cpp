#include "forms/x11/guard/secret.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace forms::x11::guard {

bool Secret::store(char mode, const char* password, std::uint32_t passwordLength, const char* marquee,
                   std::uint32_t marqueeLength) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = ((std::size_t{passwordLength} + marqueeLength + 1 + page - 1) / page) * page;
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    // Both may be refused (a memory-lock limit of zero): the password is then only as safe as
    // any other page of the process.
    mlock(region, size);
    madvise(region, size, MADV_DONTDUMP);
    // Only now the old one goes: a lock that cannot be held keeps the last one held.
    wipe();
    data_ = static_cast<char*>(region);
    size_ = size;
    mode_ = mode;
    passwordLength_ = passwordLength;
    marqueeLength_ = marqueeLength;
    std::memcpy(data_, password, passwordLength);
    std::memcpy(data_ + passwordLength, marquee, marqueeLength);
    return true;
}

void Secret::wipe() {
    if (!data_) return;
    explicit_bzero(data_, size_);
    munlock(data_, size_);
    munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    mode_ = 0;
    passwordLength_ = marqueeLength_ = 0;
}

}  // namespace forms::x11::guard
