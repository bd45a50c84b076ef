#pragma once
// Which keys the lock's low-level keyboard hook keeps from Windows. Plain C++ with no Windows
// header, so the decision is built and tested on every platform; the hook feeds it what it
// is told of each key (the virtual-key code, up or down, the Alt flag, whether the message
// was a "system" one) and swallows what it says.
//
// Swallowed: the Win keys, and every key pressed while one is held (no Win+ chord forms,
// Win+L aside, which Windows keeps below any hook); Tab with Alt (Alt+Tab, Alt+Shift+Tab);
// Esc with Alt or Ctrl (Alt+Esc, Ctrl+Esc, Ctrl+Shift+Esc). Alt+F4 passes: closing the
// normal lock screen is the restore relay's way in. Injected input is judged the same way.
// A key whose press was swallowed has its release swallowed too; a release whose press
// Windows saw passes, so Windows never believes a key is still held.
//
// Which key it is: the low byte of the key code (Windows acts on that byte, so 0x109 is Tab),
// and for an event without a key code (sent by scan code alone) the key its scan code names.
#include <bitset>
#include <cstdint>

namespace forms::win32 {

struct KeyEvent {
    std::uint32_t vk = 0;        // virtual-key code as reported (bits above the low byte included)
    bool down = true;            // a press (or auto-repeat); false: a release
    bool altFlag = false;        // the event says Alt is down (LLKHF_ALTDOWN)
    bool systemMessage = false;  // WM_SYSKEYDOWN / WM_SYSKEYUP: Windows took Alt as held
    bool injected = false;       // sent by a program (SendInput), not typed
    std::uint32_t scanCode = 0;  // the hardware scan code
    bool extended = false;       // an extended key (its scan code follows 0xE0)
};

// The virtual-key code a scan code stands for (MapVirtualKey on Windows); 0 when none.
// The scan code carries 0xE000 for an extended key.
using ScanToKey = std::uint32_t (*)(std::uint32_t scanCode);

// The key an event is about, as the decision sees it.
std::uint32_t keyCodeOf(const KeyEvent& event, ScanToKey scanToKey);

class KeyFilter {
public:
    explicit KeyFilter(ScanToKey scanToKey = nullptr) : scanToKey_(scanToKey) {}

    // Virtual-key codes the decision names (the values Windows gives them).
    static constexpr std::uint32_t kTab = 0x09, kEscape = 0x1B, kF4 = 0x73;
    static constexpr std::uint32_t kShift = 0x10, kControl = 0x11, kAlt = 0x12;
    static constexpr std::uint32_t kLeftWin = 0x5B, kRightWin = 0x5C;
    static constexpr std::uint32_t kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2, kRightControl = 0xA3,
                                   kLeftAlt = 0xA4, kRightAlt = 0xA5;

    // Modifiers already held when the hook starts (from the keyboard's state then).
    void seed(bool ctrl, bool alt, bool win);
    // True: the event is kept from Windows.
    bool swallow(const KeyEvent& event);

private:
    bool ctrl() const { return ctrl_[0] || ctrl_[1]; }
    bool alt() const { return alt_[0] || alt_[1]; }
    bool win() const { return win_[0] || win_[1]; }
    bool decideDown(std::uint32_t vk, const KeyEvent& event) const;
    void track(std::uint32_t vk, bool down);

    ScanToKey scanToKey_;

    bool ctrl_[2] = {false, false};  // left, right (or the side-less code)
    bool alt_[2] = {false, false};
    bool win_[2] = {false, false};
    std::bitset<256> swallowedDown_;
};

}  // namespace forms::win32
