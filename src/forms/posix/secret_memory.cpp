// Secret memory on Linux: anonymous pages locked against swap as they are used, left out of
// core dumps, wiped before they are unmapped; and a process made non-dumpable, which also
// keeps other processes of the same user (not root) from reading its memory through /proc.
#include "lock/secret_memory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace lock {

void* secretAllocate(std::size_t& size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = ((size + page - 1) / page) * page;
    void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    // Either may be refused (a memory-lock limit of zero): the pages are then as safe as any
    // other page of a process that writes no core and that no other process may read.
    mlock2(block, rounded, MLOCK_ONFAULT);
    madvise(block, rounded, MADV_DONTDUMP);
    size = rounded;
    return block;
}

void secretRelease(void* block, std::size_t size) {
    if (!block) return;
    explicit_bzero(block, size);
    munlock(block, size);
    munmap(block, size);
}

void secretWipe(void* bytes, std::size_t size) {
    if (bytes && size) explicit_bzero(bytes, size);
}

void keepProcessPrivate() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace lock
