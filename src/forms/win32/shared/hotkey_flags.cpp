/*
 * Reads and rewrites the accessibility hot-key flags of Sticky Keys, Filter Keys, Toggle Keys,
 * Mouse Keys and High Contrast through SystemParametersInfoW. readHotKeyFlags takes a snapshot of
 * all five flag words. turnHotKeysOff clears the hot-key and confirmation bits in such a snapshot.
 * restoreHotKeyFlags writes a snapshot back. Each write first rereads the live setting, so only
 * dwFlags changes and every other field keeps whatever the system reports at that moment.
 */
#include "forms/win32/shared/hotkey_flags.h"

#include <windows.h>

namespace forms::win32 {
namespace {

// Zeroes the structure and sets cbSize before the call, because these SPI structures declare their
// own size; returns false when the system refuses the read.
template <class T>
bool readSetting(UINT action, T& value) {
    value = T{};
    value.cbSize = sizeof(T);
    return SystemParametersInfoW(action, sizeof(T), &value, 0) != FALSE;
}

template <class T>
void setFlags(UINT getAction, UINT setAction, DWORD flags) {
    T value;
    // A failed read leaves nothing to write from, and flags that already match need no call.
    if (!readSetting(getAction, value) || value.dwFlags == flags) return;
    value.dwFlags = flags;
    // No SPIF_UPDATEINIFILE: the user's saved setting is never touched.
    SystemParametersInfoW(setAction, sizeof(T), &value, 0);
}

}  // namespace

std::optional<HotKeyFlags> readHotKeyFlags() {
    STICKYKEYS sticky;
    FILTERKEYS filter;
    TOGGLEKEYS toggle;
    MOUSEKEYS mouse;
    HIGHCONTRASTW contrast;
    // All five reads must succeed, so a snapshot is never partly filled; one failure gives
    // nullopt.
    if (!readSetting(SPI_GETSTICKYKEYS, sticky) || !readSetting(SPI_GETFILTERKEYS, filter) ||
        !readSetting(SPI_GETTOGGLEKEYS, toggle) || !readSetting(SPI_GETMOUSEKEYS, mouse) ||
        !readSetting(SPI_GETHIGHCONTRAST, contrast))
        return std::nullopt;
    return HotKeyFlags{sticky.dwFlags, filter.dwFlags, toggle.dwFlags, mouse.dwFlags, contrast.dwFlags};
}

void turnHotKeysOff(const HotKeyFlags& now) {
    // Each mask clears just two bits; a sticky word with SKF_HOTKEYACTIVE set comes out identical
    // except for that bit.
    setFlags<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS,
                         now.sticky & ~DWORD{SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY});
    setFlags<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS,
                         now.filter & ~DWORD{FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY});
    setFlags<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS,
                         now.toggle & ~DWORD{TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY});
    setFlags<MOUSEKEYS>(SPI_GETMOUSEKEYS, SPI_SETMOUSEKEYS, now.mouse & ~DWORD{MKF_HOTKEYACTIVE | MKF_CONFIRMHOTKEY});
    // Only the hot-key bits change: whether high contrast is on stays as it is.
    setFlags<HIGHCONTRASTW>(SPI_GETHIGHCONTRAST, SPI_SETHIGHCONTRAST,
                            now.contrast & ~DWORD{HCF_HOTKEYACTIVE | HCF_CONFIRMHOTKEY});
}

void restoreHotKeyFlags(const HotKeyFlags& before) {
    setFlags<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, before.sticky);
    setFlags<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, before.filter);
    setFlags<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, before.toggle);
    setFlags<MOUSEKEYS>(SPI_GETMOUSEKEYS, SPI_SETMOUSEKEYS, before.mouse);
    setFlags<HIGHCONTRASTW>(SPI_GETHIGHCONTRAST, SPI_SETHIGHCONTRAST, before.contrast);
}

}  // namespace forms::win32
