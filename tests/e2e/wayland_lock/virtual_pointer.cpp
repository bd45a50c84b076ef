// A mouse for a headless compositor: one virtual pointer (the wlroots virtual-pointer protocol)
// that lives as long as this program, driven by lines on standard input:
//   move DX DY        a relative motion of so many pixels
//   to X Y W H        an absolute position X,Y in a layout W x H pixels large
//   click             the left button pressed and released
//   quit              the pointer goes and the program ends (as at the end of its input)
// Each line is answered "ok" once the compositor has taken it (a round trip), "error ..."
// when it was not understood; "ready" comes first, once the pointer exists. A headless
// compositor has no pointer device of its own, so its seat offers clients no pointer until
// this one is there; a tool that makes a pointer for each command and drops it (wlrctl)
// leaves the clients without one between commands, and its motions reach nobody.
//
// The protocol's two interfaces are described here by hand (no generated code): only the
// requests this tool sends are used, in their protocol order.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// (libwayland takes the argument types as a non-const array.)
const wl_interface* kNoTypes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
extern const wl_interface virtualPointerInterface;
const wl_interface* kCreateTypes[2] = {&wl_seat_interface, &virtualPointerInterface};

// zwlr_virtual_pointer_v1, version 1: the requests by opcode.
enum : std::uint32_t { kMotion = 0, kMotionAbsolute = 1, kButton = 2, kFrame = 4, kPointerDestroy = 8 };
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},
    {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},
    {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},
    {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

// zwlr_virtual_pointer_manager_v1, version 1.
enum : std::uint32_t { kCreateVirtualPointer = 0 };
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, managerInterface.name) == 0) {
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
    }
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

std::uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Pointer {
public:
    explicit Pointer(wl_proxy* proxy) : proxy_(proxy) {}
    void move(double dx, double dy) {
        send(kMotion, nowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        send(kFrame);
    }
    void to(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
        send(kMotionAbsolute, nowMs(), x, y, width, height);
        send(kFrame);
    }
    void click() {
        send(kButton, nowMs(), kLeftButton, std::uint32_t{WL_POINTER_BUTTON_STATE_PRESSED});
        send(kFrame);
        send(kButton, nowMs(), kLeftButton, std::uint32_t{WL_POINTER_BUTTON_STATE_RELEASED});
        send(kFrame);
    }

private:
    template <typename... Args>
    void send(std::uint32_t opcode, Args... args) {
        wl_proxy_marshal_flags(proxy_, opcode, nullptr, wl_proxy_get_version(proxy_), 0, args...);
    }
    wl_proxy* proxy_;
};

bool carryOut(Pointer& pointer, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        double dx = 0, dy = 0;
        if (!(words >> dx >> dy)) return false;
        pointer.move(dx, dy);
    } else if (command == "to") {
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        if (!(words >> x >> y >> width >> height) || width == 0 || height == 0) return false;
        pointer.to(x, y, width, height);
    } else if (command == "click") {
        pointer.click();
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no %s\n",
                     globals.seat == nullptr ? "seat" : "virtual pointer");
        return 1;
    }
    auto* created = wl_proxy_marshal_flags(globals.manager, kCreateVirtualPointer, &virtualPointerInterface,
                                           wl_proxy_get_version(globals.manager), 0, globals.seat, nullptr);
    Pointer pointer(created);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        if (!carryOut(pointer, line)) {
            std::cout << "error: not understood: " << line << std::endl;
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "virtual_pointer: the compositor went away\n");
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    wl_proxy_marshal_flags(created, kPointerDestroy, nullptr, wl_proxy_get_version(created), WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
