#include "forms/win32/lock/key_filter.h"

namespace forms::win32 {

void KeyFilter::seed(bool ctrl, bool alt, bool win) {
    ctrl_[0] = ctrl;
    alt_[0] = alt;
    win_[0] = win;
}

std::uint32_t keyCodeOf(const KeyEvent& e, ScanToKey scanToKey) {
    const std::uint32_t vk = e.vk & 0xFF;
    if (vk != 0 || !scanToKey || e.scanCode == 0) return vk;
    return scanToKey(e.scanCode | (e.extended ? 0xE000u : 0u)) & 0xFF;
}

void KeyFilter::track(std::uint32_t vk, bool down) {
    switch (vk) {
        case kControl:
        case kLeftControl:
            ctrl_[0] = down;
            break;
        case kRightControl:
            ctrl_[1] = down;
            break;
        case kAlt:
        case kLeftAlt:
            alt_[0] = down;
            break;
        case kRightAlt:
            alt_[1] = down;
            break;
        case kLeftWin:
            win_[0] = down;
            break;
        case kRightWin:
            win_[1] = down;
            break;
        default:
            break;
    }
}

bool KeyFilter::decideDown(std::uint32_t vk, const KeyEvent& e) const {
    if (vk == kLeftWin || vk == kRightWin) return true;
    // A Win key held since before the hook (its press seen by Windows) still makes chords.
    if (win()) return true;
    // Windows' own word on Alt: the flag, or a system message; Wine gives only the latter.
    const bool altHeld = alt() || e.altFlag || e.systemMessage;
    if (vk == kTab) return altHeld;
    if (vk == kEscape) return altHeld || ctrl();
    return false;
}

bool KeyFilter::swallow(const KeyEvent& e) {
    const std::uint32_t vk = keyCodeOf(e, scanToKey_);
    bool verdict;
    if (e.down) {
        verdict = decideDown(vk, e);
        swallowedDown_[vk] = verdict;
    } else {
        verdict = swallowedDown_[vk];
        swallowedDown_[vk] = false;
    }
    track(vk, e.down);
    return verdict;
}

}  // namespace forms::win32
