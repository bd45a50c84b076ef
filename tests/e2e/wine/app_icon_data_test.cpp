// The icon pixels the x11 windows draw are the source image's, read here independently.
#include <gtest/gtest.h>

#include "icon_source.h"
#include "resources/app_icon.h"

namespace {

// Compares one built image with its source image. A transparent source pixel (index -1) is checked
// only in the alpha byte, which must be 0. Any other pixel must match the whole ARGB value: fully
// opaque alpha over the palette colour, so palette entry 0x102030 gives 0xFF102030. The failure
// message turns the flat index back into x, y using the width.
void ExpectSameImage(const karvelo::checks::IconSource& source, const karvelo::checks::SourceImage& image,
                     const karvelo::resources::IconImage& built) {
    ASSERT_EQ(built.width, image.width);
    ASSERT_EQ(built.height, image.height);
    for (int i = 0; i < image.width * image.height; ++i) {
        const int index = image.pixels[static_cast<std::size_t>(i)];
        const std::uint32_t want =
            index < 0 ? 0u : 0xFF000000u | source.palette[static_cast<std::size_t>(index)];
        ASSERT_EQ(built.argb[i] & (index < 0 ? 0xFF000000u : 0xFFFFFFFFu), want)
            << "pixel " << i % image.width << ", " << i / image.width;
    }
}

// The source must hold exactly two images, and they are matched by position: the first is the 32
// pixel icon and the second the 16 pixel one.
TEST(AppIcon, PixelsAreTheSourceImages) {
    std::string error;
    const auto source = karvelo::checks::ReadIconSource(KARVELO_ICON_SOURCE, &error);
    ASSERT_TRUE(source) << error;
    ASSERT_EQ(source->images.size(), 2u);
    ExpectSameImage(*source, source->images[0], karvelo::resources::appIcon32());
    ExpectSameImage(*source, source->images[1], karvelo::resources::appIcon16());
}

// Alpha must be 0 or 0xFF, and the top-left pixel must be transparent. More than a third of the
// pixels must be opaque: over 341 of 1024 at 32 x 32, and over 85 of 256 at 16 x 16.
TEST(AppIcon, AlphaIsAllOrNothingAroundASolidLock) {
    for (const auto& image : {karvelo::resources::appIcon32(), karvelo::resources::appIcon16()}) {
        EXPECT_EQ(image.argb[0] >> 24, 0u) << "the corner shows the desktop";
        int opaque = 0;
        for (int i = 0; i < image.width * image.height; ++i) {
            const std::uint32_t alpha = image.argb[i] >> 24;
            EXPECT_TRUE(alpha == 0 || alpha == 0xFF);
            opaque += alpha == 0xFF;
        }
        EXPECT_GT(opaque, image.width * image.height / 3) << "a padlock, not an empty image";
    }
}

}  // namespace
