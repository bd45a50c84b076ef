/*
 * Parses a text description of the application icon. Palette lines set the 16 colours as six hex
 * digits. An image line gives a width and height and is followed by that many rows, one character
 * per pixel: a hex digit for a palette index, or '.' for transparent (stored as -1). Blank lines
 * and lines starting with '#' are skipped everywhere, even between rows. The first problem returns
 * nullopt and writes "path: reason" into error when it is given.
 */
#include "icon_source.h"

#include <fstream>
#include <sstream>

namespace karvelo::checks {
namespace {
// Returns -1 for anything that is not a hex digit, and callers use that as the rejection signal.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<IconSource> ReadIconSource(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<IconSource> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path);
    if (!in) return fail("cannot open");
    IconSource source;
    std::array<bool, 16> seen{};
    int rowsLeft = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Files with CRLF line endings read the same as LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // While rows are still owed, every line counts as a row of the most recently declared
        // image.
        if (rowsLeft > 0) {
            SourceImage& image = source.images.back();
            if (static_cast<int>(line.size()) != image.width) return fail("row of the wrong width: " + line);
            for (char c : line) {
                const int index = c == '.' ? -1 : HexDigit(c);
                if (c != '.' && index < 0) return fail("not a palette index: " + line);
                image.pixels.push_back(index);
            }
            --rowsLeft;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "palette") {
            std::string index, rgb;
            words >> index >> rgb;
            if (index.size() != 1 || HexDigit(index[0]) < 0 || rgb.size() != 6) return fail("bad palette line: " + line);
            const int i = HexDigit(index[0]);
            source.palette[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(std::stoul(rgb, nullptr, 16));
            // A repeated palette index overwrites the earlier colour without an error.
            seen[static_cast<std::size_t>(i)] = true;
        } else if (word == "image") {
            SourceImage image;
            if (!(words >> image.width >> image.height) || image.width <= 0 || image.height <= 0)
                return fail("bad image line: " + line);
            rowsLeft = image.height;
            source.images.push_back(image);
        } else {
            return fail("cannot read line: " + line);
        }
    }
    // The result is rejected if it has an unfinished image, any of the 16 palette entries unset,
    // or no image at all.
    if (rowsLeft > 0) return fail("the last image lacks rows");
    for (bool s : seen)
        if (!s) return fail("the palette lacks an entry");
    if (source.images.empty()) return fail("no image");
    return source;
}

}  // namespace karvelo::checks
