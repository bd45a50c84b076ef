/*
 * Listens on one wl_keyboard and passes pressed keys to an InputSink. A keymap event is copied
 * into a pending string and only compiled at the next press. Modifier masks are stored and applied
 * to the keymap in use. Key repeat is planned at press time and armed later by settle() on an
 * Alarm tied to the given Loop. stopRepeat runs on leave, on a new keymap, on a zero rate and on
 * each new press, so at most one key repeats at a time.
 */
#include "forms/wayland/input/keyboard.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

#include "forms/wayland/input/input_sink.h"

namespace forms::wayland {

// Static trampolines; data is the Keyboard that add_listener registered.
struct KeyboardEvents {
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        static_cast<Keyboard*>(data)->onKeymap(format, fd, size);
    }
    static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Keyboard*>(data)->stopRepeat();
    }
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        static_cast<Keyboard*>(data)->onKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group) {
        static_cast<Keyboard*>(data)->onModifiers(depressed, latched, locked, group);
    }
    static void repeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        static_cast<Keyboard*>(data)->onRepeatInfo(rate, delay);
    }
};

namespace {
// The order must match the fields of wl_keyboard_listener.
const wl_keyboard_listener kListener = {KeyboardEvents::keymap, KeyboardEvents::enter,     KeyboardEvents::leave,
                                        KeyboardEvents::key,    KeyboardEvents::modifiers, KeyboardEvents::repeatInfo};
}  // namespace

Keyboard::Keyboard(wl_keyboard* keyboard, Loop& loop, InputSink& sink)
    : keyboard_(keyboard), sink_(sink), repeat_(loop, [this] { onRepeat(); }) {
    wl_keyboard_add_listener(keyboard_, &kListener, this);
}

Keyboard::~Keyboard() {
    stopRepeat();
    // The release request exists only from a certain protocol version on; older proxies are only
    // destroyed on the client side.
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard_);
    else wl_keyboard_destroy(keyboard_);
}

void Keyboard::onKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    // The descriptor is this side's to close on every path.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // A MAP_PRIVATE mapping stays readable after its descriptor is closed.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    const auto* chars = static_cast<const char*>(text);
    // A stroke being repeated was read under the old keymap.
    stopRepeat();
    // strnlen stops at the terminating NUL the keymap text carries, bounded by size.
    pendingKeymap_.assign(chars, strnlen(chars, size));
    keymapPending_ = true;
    munmap(text, size);
}

void Keyboard::takePendingKeymap() {
    if (!keymapPending_) return;
    keymapPending_ = false;
    // A keymap that cannot be read leaves the one before it. The modifiers sent meanwhile apply
    // to whichever is in use.
    reader_.takeKeymap(pendingKeymap_);
    reader_.setModifiers(modifiers_[0], modifiers_[1], modifiers_[2], modifiers_[3]);
    pendingKeymap_.clear();
    // Frees the keymap text's storage, not just its length.
    pendingKeymap_.shrink_to_fit();
}

void Keyboard::onModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                           std::uint32_t group) {
    modifiers_[0] = depressed;
    modifiers_[1] = latched;
    modifiers_[2] = locked;
    modifiers_[3] = group;
    // While a keymap is pending, the masks belong to it, so they wait for takePendingKeymap.
    if (!keymapPending_) reader_.setModifiers(depressed, latched, locked, group);
}

void Keyboard::onRepeatInfo(std::int32_t rate, std::int32_t delay) {
    rate_ = rate < 0 ? 0 : rate;
    delay_ = delay < 0 ? 0 : delay;
    // A zero rate turns repeating off.
    if (rate_ == 0) stopRepeat();
}

void Keyboard::onKey(std::uint32_t key, bool pressed) {
    if (!pressed) {
        // Releasing any key other than the repeating one leaves the repeat running.
        if (repeating_ && key == repeatKey_) stopRepeat();
        return;
    }
    stopRepeat();
    takePendingKeymap();
    KeyStroke stroke;
    // No keymap, an unfinished compose sequence or a cancelled one: no stroke is sent and no
    // repeat is planned.
    if (!reader_.press(key, stroke)) return;
    if (rate_ > 0 && reader_.repeats(key)) {
        repeating_ = true;
        repeatSet_ = false;
        repeatKey_ = key;
        repeatStroke_ = stroke;
        // Only planned here; settle() arms the alarm. For example, a delay of 600 puts the first
        // repeat 600 ms after the press.
        repeatFrom_ = Alarm::Clock::now() + std::chrono::milliseconds(delay_);
    }
    sink_.keyPressed(stroke);
    // Only this local copy is wiped; repeatStroke_ keeps its own copy until stopRepeat.
    explicit_bzero(stroke.text.data(), stroke.text.size());
}

void Keyboard::settle() {
    if (!repeating_ || repeatSet_) return;
    repeatSet_ = true;
    // The period is 1000 / rate in whole milliseconds, never below 1: rate 25 gives 40 ms, and
    // rate 2000 gives 0, raised to 1. A first moment already past fires at once.
    repeat_.armRepeating(repeatFrom_, std::chrono::milliseconds(std::max(1, 1000 / rate_)));
}

void Keyboard::stopRepeat() {
    repeating_ = false;
    if (repeatSet_) repeat_.disarm();
    repeatSet_ = false;
    // The text a held key typed is not kept past its repeating.
    explicit_bzero(repeatStroke_.text.data(), repeatStroke_.text.size());
    repeatStroke_.text.clear();
}

void Keyboard::onRepeat() {
    // An expiration read after stopRepeat finds repeating_ false and sends nothing.
    if (repeating_) sink_.keyPressed(repeatStroke_);
}

}  // namespace forms::wayland
