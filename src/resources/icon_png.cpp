// Writes the application icon's images as PNG files for the desktop's icon theme, at build
// time, from the same pixels the x11 windows show (which come from app_icon.txt).
// Usage: karvelo_icon_png png|rgba OUTDIR   writes OUTDIR/<w>x<h>.png (or .rgba, raw pixels
// for checking what a PNG decoder reads back) for every image of the icon.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/app_icon.h"
#include "resources/png_writer.h"

int main(int argc, char** argv) {
    using namespace karvelo::resources;
    if (argc != 3 || (std::strcmp(argv[1], "png") != 0 && std::strcmp(argv[1], "rgba") != 0)) {
        std::fprintf(stderr, "usage: %s png|rgba OUTDIR\n", argv[0]);
        return 2;
    }
    const bool png = std::strcmp(argv[1], "png") == 0;
    for (const IconImage& image : {appIcon32(), appIcon16()}) {
        const std::vector<std::uint8_t> bytes = png ? encodePng(image.width, image.height, image.argb)
                                                    : rgbaBytes(image.width, image.height, image.argb);
        const std::string path = std::string(argv[2]) + "/" + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + (png ? ".png" : ".rgba");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (!file || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "karvelo_icon_png: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
