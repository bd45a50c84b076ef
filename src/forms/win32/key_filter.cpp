#include "forms/win32/key_filter.h"

namespace forms::win32 {

void KeyFilter::seed(bool ctrl, bool alt, bool win) {
    ctrl_[0] = ctrl;
    alt_[0] = alt;
    win_[0] = win;
}

void KeyFilter::track(const KeyEvent& e) {
    switch (e.vk) {
        case kControl:
        case kLeftControl:
            ctrl_[0] = e.down;
            break;
        case kRightControl:
            ctrl_[1] = e.down;
            break;
        case kAlt:
        case kLeftAlt:
            alt_[0] = e.down;
            break;
        case kRightAlt:
            alt_[1] = e.down;
            break;
        case kLeftWin:
            win_[0] = e.down;
            break;
        case kRightWin:
            win_[1] = e.down;
            break;
        default:
            break;
    }
}

bool KeyFilter::decideDown(const KeyEvent& e) const {
    if (e.vk == kLeftWin || e.vk == kRightWin) return true;
    // A Win key held since before the hook (its press seen by Windows) still makes chords.
    if (win()) return true;
    // Windows' own word on Alt: the flag, or a system message; Wine gives only the latter.
    const bool altHeld = alt() || e.altFlag || e.systemMessage;
    if (e.vk == kTab) return altHeld;
    if (e.vk == kEscape) return altHeld || ctrl();
    return false;
}

bool KeyFilter::swallow(const KeyEvent& e) {
    const std::uint32_t vk = e.vk & 0xFF;
    bool verdict;
    if (e.down) {
        verdict = decideDown(e);
        swallowedDown_[vk] = verdict;
    } else {
        verdict = swallowedDown_[vk];
        swallowedDown_[vk] = false;
    }
    track(e);
    return verdict;
}

}  // namespace forms::win32
