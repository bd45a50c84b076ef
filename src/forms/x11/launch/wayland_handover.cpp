#include "forms/x11/launch/wayland_handover.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "forms/wayland/wayland_start.h"
#include "forms/x11/launch/command_line.h"
#include "forms/x11/launch/program_parts.h"

namespace forms::x11 {
namespace {

#ifdef KARVELO98_WAYLAND_MODULE
bool modulePath(const char* name, char* path, std::size_t size) {
    return programPartPath(name, path, size) && access(path, R_OK) == 0;
}
#endif

}  // namespace

WaylandHandover runOnWaylandSessionLock(char* commandLine, ResumeRecord* resume, int guardFd, const LockHeldSignal& lockHeld,
                                        int& status) {
#ifdef KARVELO98_WAYLAND_MODULE
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || name[0] == '\0') return WaylandHandover::NotAsked;
    char path[PATH_MAX + 64];
    // A lock line (or a lock brought back) shows nothing but a lock screen: the lock module,
    // which loads no toolkit, puts it up sooner and in less memory. The full module runs every
    // other start, and a lock line where the lock module is missing.
    const bool lockLine = resume || (commandLine && autoStartLocks(commandLine));
    const bool found = (lockLine && modulePath(KARVELO98_WAYLAND_LOCK_MODULE, path, sizeof path)) ||
                       modulePath(KARVELO98_WAYLAND_MODULE, path, sizeof path);
    // A build or an install without the module locks what an X program can, as before.
    if (!found) return WaylandHandover::NotAsked;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<KarveloRunWayland>(dlsym(module, kKarveloRunWaylandSymbol)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "karvelo98: cannot load the Wayland module: %s\n", dlerror());
        return WaylandHandover::NotAsked;
    }
    char empty[1] = "";
    const forms::wayland::WaylandStart start{commandLine ? commandLine : empty, resume, guardFd, lockHeld};
    const int result = run(&start);
    // A module that found no session lock stays loaded: unloading one that has run its
    // libraries' constructors is not worth the risk for the few pages it keeps.
    if (result == forms::wayland::kNoSessionLock) return WaylandHandover::NoSessionLock;
    if (result == forms::wayland::kNoCompositor) return WaylandHandover::NotAsked;
    status = result;
    return WaylandHandover::Ran;
#else
    (void)commandLine;
    (void)resume;
    (void)guardFd;
    (void)lockHeld;
    (void)status;
    return WaylandHandover::NotAsked;
#endif
}

}  // namespace forms::x11
