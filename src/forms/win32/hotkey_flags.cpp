/*
 * Reads, clears and restores the hot-key bits of Windows' Sticky, Filter and Toggle Keys settings
 * through SystemParametersInfoW.
 */
#include "forms/win32/hotkey_flags.h"

#include <windows.h>

namespace forms::win32 {
namespace {

// Zeroes the structure and sets its cbSize before asking, as these settings' structures require.
template <class T>
bool Get(UINT action, T& value) {
    value = T{};
    value.cbSize = sizeof(T);
    return SystemParametersInfoW(action, sizeof(T), &value, 0) != FALSE;
}

template <class T>
void SetFlags(UINT getAction, UINT setAction, DWORD flags) {
    T value;
    // A setting that cannot be read is left alone, and one that already has these flags is not
    // written again.
    if (!Get(getAction, value) || value.dwFlags == flags) return;
    value.dwFlags = flags;
    // No SPIF_UPDATEINIFILE: the user's saved setting is never touched.
    SystemParametersInfoW(setAction, sizeof(T), &value, 0);
}

}  // namespace

std::optional<HotKeyFlags> readHotKeyFlags() {
    STICKYKEYS sticky;
    FILTERKEYS filter;
    TOGGLEKEYS toggle;
    if (!Get(SPI_GETSTICKYKEYS, sticky) || !Get(SPI_GETFILTERKEYS, filter) || !Get(SPI_GETTOGGLEKEYS, toggle))
        return std::nullopt;
    // The mouse and contrast fields stay 0; if any read fails, no flags are returned at all.
    return HotKeyFlags{sticky.dwFlags, filter.dwFlags, toggle.dwFlags};
}

void turnHotKeysOff(const HotKeyFlags& now) {
    // Only the hot-key and confirm bits are cleared from the flags given; the others are written
    // back as they are.
    SetFlags<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS,
                         now.sticky & ~DWORD{SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY});
    SetFlags<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS,
                         now.filter & ~DWORD{FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY});
    SetFlags<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS,
                         now.toggle & ~DWORD{TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY});
}

void restoreHotKeyFlags(const HotKeyFlags& before) {
    SetFlags<STICKYKEYS>(SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS, before.sticky);
    SetFlags<FILTERKEYS>(SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, before.filter);
    SetFlags<TOGGLEKEYS>(SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS, before.toggle);
}

}  // namespace forms::win32
