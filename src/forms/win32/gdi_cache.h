#pragma once
// Fonts, brushes and the application icon, made once and shared by every window until the
// backend goes away.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "forms/style.h"

#include <windows.h>

namespace forms::win32 {

class GdiCache {
public:
    GdiCache() = default;
    GdiCache(const GdiCache&) = delete;
    GdiCache& operator=(const GdiCache&) = delete;
    ~GdiCache();

    // The font for a control's style at the display's resolution; an empty name or a zero
    // size means the engine's default, "MS Sans Serif" 8.25 points.
    HFONT font(const Font& style, int dpi);
    HBRUSH brush(std::uint32_t rgb);
    // The application icon at 32 x 32 (large) or 16 x 16 (small), from the executable's resources.
    HICON icon(bool large);

private:
    std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
    std::map<std::uint32_t, HBRUSH> brushes_;
    HICON large_ = nullptr;
    HICON small_ = nullptr;
};

// 0xRRGGBB as a COLORREF.
inline COLORREF toColorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The resource id of the application's icon group.
inline constexpr int kAppIconResource = 1;

}  // namespace forms::win32
