#include "forms/posix/desktop_lock.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace forms::posix {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
// logind's name for the caller's session (or, outside one, the user's graphical session).
constexpr const char* kAutoSession = "/org/freedesktop/login1/session/auto";
// A bus that does not answer must not keep the refusal (and its box) waiting long.
constexpr std::uint64_t kCallTimeoutUs = 3'000'000;

// The few sd-bus calls used, from the library loaded at the moment they are needed.
struct SdBus {
    void* library = nullptr;
    int (*openSystem)(sd_bus**) = nullptr;
    sd_bus* (*flushCloseUnref)(sd_bus*) = nullptr;
    int (*setTimeout)(sd_bus*, std::uint64_t) = nullptr;  // optional (systemd 240 and later)
    int (*callMethod)(sd_bus*, const char*, const char*, const char*, const char*, sd_bus_error*,
                      sd_bus_message**, const char*, ...) = nullptr;
    int (*read)(sd_bus_message*, const char*, ...) = nullptr;
    sd_bus_message* (*messageUnref)(sd_bus_message*) = nullptr;
    void (*errorFree)(sd_bus_error*) = nullptr;
    int (*pidGetSession)(pid_t, char**) = nullptr;

    bool load() {
        library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
            if (!fn) all = false;
        };
        get(openSystem, "sd_bus_open_system");
        get(flushCloseUnref, "sd_bus_flush_close_unref");
        get(callMethod, "sd_bus_call_method");
        get(read, "sd_bus_message_read");
        get(messageUnref, "sd_bus_message_unref");
        get(errorFree, "sd_bus_error_free");
        get(pidGetSession, "sd_pid_get_session");
        setTimeout = reinterpret_cast<int (*)(sd_bus*, std::uint64_t)>(dlsym(library, "sd_bus_set_method_call_timeout"));
        return all;
    }
    ~SdBus() {
        if (library) dlclose(library);
    }
};

// A session id as logind makes them: letters, digits and a few marks, and short.
bool plausibleSessionId(const char* id) {
    if (!id || !*id || std::strlen(id) > 64) return false;
    for (const char* p = id; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_' ||
              *p == '-' || *p == '.'))
            return false;
    return true;
}

// logind's object path for a session id, into `path`; false when logind does not know it.
bool sessionPath(SdBus& sd, sd_bus* bus, const char* id, char* path, std::size_t size) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    bool found = false;
    if (sd.callMethod(bus, kLogind, kManagerPath, kManager, "GetSession", &error, &reply, "s", id) >= 0) {
        const char* object = nullptr;
        if (sd.read(reply, "o", &object) >= 0 && object && std::strlen(object) < size) {
            std::strcpy(path, object);
            found = true;
        }
    }
    if (reply) sd.messageUnref(reply);
    sd.errorFree(&error);
    return found;
}

}  // namespace

DesktopLock lockWithDesktopsOwnLock() {
    SdBus sd;
    if (!sd.load()) return DesktopLock::NotLocked;
    sd_bus* bus = nullptr;
    if (sd.openSystem(&bus) < 0 || !bus) return DesktopLock::NotLocked;
    if (sd.setTimeout) sd.setTimeout(bus, kCallTimeoutUs);

    char path[256];
    bool known = false;
    const char* named = std::getenv("XDG_SESSION_ID");
    if (plausibleSessionId(named)) known = sessionPath(sd, bus, named, path, sizeof path);
    if (!known) {
        char* own = nullptr;
        if (sd.pidGetSession(0, &own) >= 0 && plausibleSessionId(own)) known = sessionPath(sd, bus, own, path, sizeof path);
        std::free(own);
    }
    if (!known) std::strcpy(path, kAutoSession);

    sd_bus_error error = SD_BUS_ERROR_NULL;
    const bool locked = sd.callMethod(bus, kLogind, path, kSession, "Lock", &error, nullptr, "") >= 0;
    sd.errorFree(&error);
    sd.flushCloseUnref(bus);
    return locked ? DesktopLock::Locked : DesktopLock::NotLocked;
}

}  // namespace forms::posix
