// A mouse and a keyboard for a headless compositor: one virtual pointer and one virtual
// keyboard (the wlroots virtual-pointer and virtual-keyboard protocols) that live as long as
// this program, driven by lines on standard input:
//   move DX DY        a relative motion of so many pixels
//   to X Y W H        an absolute position X,Y in a layout W x H pixels large
//   click             the left button pressed and released
//   type TEXT         the characters of the rest of the line typed (Shift where they need it)
//   key NAME          one key pressed and released, by its keysym name (Tab, Return, BackSpace)
//   keys N            a burst: "x" typed N times, as fast as the compositor takes it
//   moves N           a burst: N relative motions of a pixel, to and fro
//   quit              the devices go and the program ends (as at the end of its input)
// Each line is answered "ok" once the compositor has taken it (a round trip), "error ..."
// when it was not understood; "ready" comes first, once both devices exist.
// A headless compositor has no input device of its own: its seat offers clients no pointer
// until this one is there, and a tool that makes a device for each command and drops it leaves
// the clients without one between commands (wlrctl's motions reach nobody) or hands them a new
// keymap with every command (wtype), where a person's keyboard keeps one keymap. The keymap
// here is the default one of xkbcommon (evdev rules, a US layout).
//
// The protocols' interfaces are described here by hand (no generated code): only the requests
// this tool sends are used, in their protocol order.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// (libwayland takes the argument types as a non-const array.)
const wl_interface* kNoTypes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
extern const wl_interface virtualPointerInterface;
extern const wl_interface virtualKeyboardInterface;
const wl_interface* kCreatePointerTypes[2] = {&wl_seat_interface, &virtualPointerInterface};
const wl_interface* kCreateKeyboardTypes[2] = {&wl_seat_interface, &virtualKeyboardInterface};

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
const wl_message kPointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreatePointerTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface pointerManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kPointerManagerRequests, 0,
                                              nullptr};

// zwp_virtual_keyboard_v1, version 1.
enum : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2, kKeyboardDestroy = 3 };
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface virtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};

// zwp_virtual_keyboard_manager_v1, version 1.
enum : std::uint32_t { kCreateVirtualKeyboard = 0 };
const wl_message kKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", kCreateKeyboardTypes},
};
const wl_interface keyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, kKeyboardManagerRequests, 0,
                                               nullptr};

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
constexpr std::uint32_t kEvdevOffset = 8;     // xkb keycodes are evdev codes plus 8

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* pointerManager = nullptr;
    wl_proxy* keyboardManager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, pointerManagerInterface.name) == 0) {
        globals->pointerManager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &pointerManagerInterface, 1));
    } else if (std::strcmp(interface, keyboardManagerInterface.name) == 0) {
        globals->keyboardManager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &keyboardManagerInterface, 1));
    }
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

std::uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

template <typename... Args>
void send(wl_proxy* proxy, std::uint32_t opcode, Args... args) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), 0, args...);
}

// A burst goes out as the compositor takes it: the client library's buffer is small, and a
// request that finds it full and the socket full breaks the connection.
constexpr long kBurstBetweenFlushes = 64;
bool flushAll(wl_display* display) {
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) return false;
        pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
        poll(&writable, 1, -1);
    }
    return true;
}

class Pointer {
public:
    Pointer(wl_proxy* proxy, wl_display* display) : proxy_(proxy), display_(display) {}
    void move(double dx, double dy) {
        send(proxy_, kMotion, nowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        send(proxy_, kFrame);
    }
    bool moves(long count) {
        for (long i = 0; i < count; ++i) {
            move(i % 2 ? -1.0 : 1.0, 0);
            if (i % kBurstBetweenFlushes == 0 && !flushAll(display_)) return false;
        }
        return true;
    }
    void to(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
        send(proxy_, kMotionAbsolute, nowMs(), x, y, width, height);
        send(proxy_, kFrame);
    }
    void click() {
        send(proxy_, kButton, nowMs(), kLeftButton, std::uint32_t{WL_POINTER_BUTTON_STATE_PRESSED});
        send(proxy_, kFrame);
        send(proxy_, kButton, nowMs(), kLeftButton, std::uint32_t{WL_POINTER_BUTTON_STATE_RELEASED});
        send(proxy_, kFrame);
    }
    void destroy() {
        wl_proxy_marshal_flags(proxy_, kPointerDestroy, nullptr, wl_proxy_get_version(proxy_), WL_MARSHAL_FLAG_DESTROY);
    }

private:
    wl_proxy* proxy_;
    wl_display* display_;
};

// Where a keysym is on the keymap: its key and whether Shift reaches it.
struct KeyPlace {
    xkb_keycode_t keycode;
    bool shift;
};

class Keyboard {
public:
    Keyboard(wl_proxy* proxy, xkb_keymap* keymap, wl_display* display)
        : proxy_(proxy), keymap_(keymap), display_(display) {
        shiftMask_ = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    }

    // The keymap goes over as a file the compositor maps: a memfd holding its text.
    bool sendKeymap() {
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text == nullptr) return false;
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("karvelo-virtual-keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (written) send(proxy_, kKeymap, std::uint32_t{XKB_KEYMAP_FORMAT_TEXT_V1}, fd, static_cast<std::uint32_t>(size));
        if (fd >= 0) close(fd);
        return written;
    }

    bool type(const std::string& text) {
        // The whole line is looked up first: nothing is typed of a line with a character the
        // keymap lacks.
        for (unsigned char c : text) {
            if (!place(xkb_utf32_to_keysym(c))) return false;
        }
        for (unsigned char c : text) press(*place(xkb_utf32_to_keysym(c)));
        return true;
    }
    bool keys(long count) {
        const auto found = place(XKB_KEY_x);
        if (!found) return false;
        for (long i = 0; i < count; ++i) {
            press(*found);
            if (i % kBurstBetweenFlushes == 0 && !flushAll(display_)) return false;
        }
        return true;
    }
    bool key(const std::string& name) {
        const auto found = place(xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE));
        if (!found) return false;
        press(*found);
        return true;
    }
    void destroy() {
        wl_proxy_marshal_flags(proxy_, kKeyboardDestroy, nullptr, wl_proxy_get_version(proxy_), WL_MARSHAL_FLAG_DESTROY);
    }

private:
    std::optional<KeyPlace> place(xkb_keysym_t wanted) const {
        if (wanted == XKB_KEY_NoSymbol) return std::nullopt;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms) == 1 && syms[0] == wanted)
                    return KeyPlace{code, level == 1};
            }
        }
        return std::nullopt;
    }
    void press(KeyPlace where) {
        const std::uint32_t key = where.keycode - kEvdevOffset;
        if (where.shift) send(proxy_, kModifiers, shiftMask_, 0u, 0u, 0u);
        send(proxy_, kKey, nowMs(), key, std::uint32_t{WL_KEYBOARD_KEY_STATE_PRESSED});
        send(proxy_, kKey, nowMs(), key, std::uint32_t{WL_KEYBOARD_KEY_STATE_RELEASED});
        if (where.shift) send(proxy_, kModifiers, 0u, 0u, 0u, 0u);
    }

    wl_proxy* proxy_;
    xkb_keymap* keymap_;
    wl_display* display_;
    std::uint32_t shiftMask_ = 0;
};

bool carryOut(Pointer& pointer, Keyboard& keyboard, const std::string& line) {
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
    } else if (command == "moves") {
        long count = 0;
        return (words >> count) && count > 0 && pointer.moves(count);
    } else if (command == "keys") {
        long count = 0;
        return (words >> count) && count > 0 && keyboard.keys(count);
    } else if (command == "click") {
        pointer.click();
    } else if (command == "type") {
        const std::size_t start = line.find("type ");
        return start != std::string::npos && keyboard.type(line.substr(start + 5));
    } else if (command == "key") {
        std::string name;
        return (words >> name) && keyboard.key(name);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_input: no Wayland display (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.pointerManager == nullptr || globals.keyboardManager == nullptr) {
        std::fprintf(stderr, "virtual_input: the compositor offers no %s\n",
                     globals.seat == nullptr             ? "seat"
                     : globals.pointerManager == nullptr ? "virtual pointer"
                                                         : "virtual keyboard");
        return 1;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap == nullptr) {
        std::fprintf(stderr, "virtual_input: xkbcommon made no default keymap\n");
        return 1;
    }
    Pointer pointer(wl_proxy_marshal_flags(globals.pointerManager, kCreateVirtualPointer, &virtualPointerInterface,
                                           wl_proxy_get_version(globals.pointerManager), 0, globals.seat, nullptr),
                    display);
    Keyboard keyboard(wl_proxy_marshal_flags(globals.keyboardManager, kCreateVirtualKeyboard, &virtualKeyboardInterface,
                                             wl_proxy_get_version(globals.keyboardManager), 0, globals.seat, nullptr),
                      keymap, display);
    if (!keyboard.sendKeymap() || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual_input: the devices could not be made\n");
        return 1;
    }
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        if (!carryOut(pointer, keyboard, line)) {
            std::cout << "error: not understood: " << line << std::endl;
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "virtual_input: the compositor went away\n");
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    keyboard.destroy();
    pointer.destroy();
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
