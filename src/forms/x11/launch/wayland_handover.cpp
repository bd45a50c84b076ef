#include "forms/x11/launch/wayland_handover.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "forms/wayland/wayland_start.h"
#include "forms/x11/launch/program_parts.h"

namespace forms::x11 {

WaylandHandover runOnWaylandSessionLock(char* commandLine, ResumeRecord* resume, int guardFd, int& status) {
#ifdef KARVELO98_WAYLAND_MODULE
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || name[0] == '\0') return WaylandHandover::NotAsked;
    char path[PATH_MAX + 64];
    // A build or an install without the module locks what an X program can, as before.
    if (!programPartPath(KARVELO98_WAYLAND_MODULE, path, sizeof path) || access(path, R_OK) != 0)
        return WaylandHandover::NotAsked;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<KarveloRunWayland>(dlsym(module, kKarveloRunWaylandSymbol)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "karvelo98: cannot load the Wayland module: %s\n", dlerror());
        return WaylandHandover::NotAsked;
    }
    char empty[1] = "";
    const forms::wayland::WaylandStart start{commandLine ? commandLine : empty, resume, guardFd};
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
    (void)status;
    return WaylandHandover::NotAsked;
#endif
}

}  // namespace forms::x11
