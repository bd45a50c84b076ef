#pragma once
// Reads the icon's source image (src/resources/app_icon.txt) on its own, so the checks compare
// what the build produced with the source rather than with the build's own reading of it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace karvelo::checks {

struct SourceImage {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;  // palette index per pixel, top row first; -1 is transparent
};

struct IconSource {
    std::array<std::uint32_t, 16> palette{};  // 0xRRGGBB
    std::vector<SourceImage> images;
};

// nullopt (with the reason in *error) when the file cannot be read or is malformed.
std::optional<IconSource> ReadIconSource(const std::string& path, std::string* error);

}  // namespace karvelo::checks
