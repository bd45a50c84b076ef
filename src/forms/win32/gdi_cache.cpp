/*
 * Hands out GDI fonts, solid brushes and the program's icons, creating each on first request and
 * keeping it until the cache is destroyed, which releases them all.
 */
#include "forms/win32/gdi_cache.h"

#include <cmath>

#include "forms/win32/shared/wide_text.h"

namespace forms::win32 {

GdiCache::~GdiCache() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
    for (auto& [key, brush] : brushes_) DeleteObject(brush);
    if (large_) DestroyIcon(large_);
    if (small_) DestroyIcon(small_);
}

HFONT GdiCache::font(const Font& style, int dpi) {
    // An empty name or a size of 0 or less falls back to the defaults.
    const std::string name = style.name.empty() ? "MS Sans Serif" : style.name;
    const double points = style.size > 0 ? style.size : 8.25;
    // Character height in pixels, negative so that the font mapper matches it without the leading.
    const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
    // The same style at another dpi gives another height and so another font.
    const auto key = std::make_tuple(name, height, style.bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    // The face is cut to LF_FACESIZE - 1 characters, so the zeroed array keeps its terminating
    // zero.
    const std::u16string face = utf8ToUtf16(name).substr(0, LF_FACESIZE - 1);
    face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.size());
    HFONT made = CreateFontIndirectW(&lf);
    // If creation fails, the stock GUI font is stored under the key, so the same style is not
    // tried again.
    if (!made) made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_[key] = made;
    return made;
}

HBRUSH GdiCache::brush(std::uint32_t rgb) {
    if (auto it = brushes_.find(rgb); it != brushes_.end()) return it->second;
    HBRUSH made = CreateSolidBrush(toColorRef(rgb));
    brushes_[rgb] = made;
    return made;
}

HICON GdiCache::icon(bool large) {
    // A reference to the member keeps the loaded icon in its slot; a failed load leaves it null,
    // so the next call tries again.
    HICON& slot = large ? large_ : small_;
    if (!slot) {
        const int size = large ? 32 : 16;
        slot = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource),
                                             IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    }
    return slot;
}

}  // namespace forms::win32
