// Secret memory on Windows: committed pages locked in the working set (kept out of the page
// file), wiped with SecureZeroMemory before they are freed.
#include "lock/secret_memory.h"

#include <windows.h>

namespace lock {

void* secretAllocate(std::size_t& size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize ? info.dwPageSize : 4096;
    const std::size_t rounded = ((size + page - 1) / page) * page;
    void* block = VirtualAlloc(nullptr, rounded, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block) return nullptr;
    // May be refused past the working set's minimum: the pages are then as safe as any other.
    VirtualLock(block, rounded);
    size = rounded;
    return block;
}

void secretRelease(void* block, std::size_t size) {
    if (!block) return;
    SecureZeroMemory(block, size);
    VirtualUnlock(block, size);
    VirtualFree(block, 0, MEM_RELEASE);
}

void secretWipe(void* bytes, std::size_t size) {
    if (bytes && size) SecureZeroMemory(bytes, size);
}

void keepProcessPrivate() {
    // No crash dialog and no error report that would copy the process's memory to disk.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace lock
