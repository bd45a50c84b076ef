// Secret memory on Linux: a secret memory file's pages where the kernel has them (no other
// process reads them at all), else anonymous pages locked against swap as they are used, left
// out of core dumps; wiped before they are unmapped. And a process made non-dumpable, which
// also keeps other processes of the same user (not root) from reading its memory through /proc.
#include "lock/secret_memory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace lock {

namespace {

// Pages of a secret memory file are mapped into this process alone: the kernel takes them out
// of its own direct map, so no other process reads them through /proc/PID/mem, not even one
// that opened that file in the moment after exec, before this process made itself private
// (the open is checked, later reads are not). nullptr where the kernel has none (before Linux
// 5.14, or switched off).
void* secretPages(std::size_t size) {
#ifdef SYS_memfd_secret
    const int fd = static_cast<int>(syscall(SYS_memfd_secret, FD_CLOEXEC));
    if (fd < 0) return nullptr;
    void* block = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return block == MAP_FAILED ? nullptr : block;
#else
    static_cast<void>(size);
    return nullptr;
#endif
}

}  // namespace

void* secretAllocate(std::size_t& size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = ((size + page - 1) / page) * page;
    if (void* secret = secretPages(rounded)) {
        size = rounded;
        return secret;
    }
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
