/*
 * Hands out the two icon images from app_icon_data.inc as IconImage views, after compile-time
 * checks that pin their count, sizes and pixel counts, so each pointer covers exactly width times
 * height pixels of static storage.
 */
#include "resources/app_icon.h"

namespace karvelo::resources {
namespace {
#include "app_icon_data.inc"

static_assert(kImageCount == 2, "the icon has a 32 x 32 and a 16 x 16 image");
static_assert(kImage1Width == 32 && kImage1Height == 32, "the first image is 32 x 32");
static_assert(kImage2Width == 16 && kImage2Height == 16, "the second image is 16 x 16");
static_assert(sizeof(kImage1Pixels) / sizeof(kImage1Pixels[0]) == 32 * 32);
static_assert(sizeof(kImage2Pixels) / sizeof(kImage2Pixels[0]) == 16 * 16);
}  // namespace

IconImage appIcon32() { return {kImage1Width, kImage1Height, kImage1Pixels}; }
IconImage appIcon16() { return {kImage2Width, kImage2Height, kImage2Pixels}; }

}  // namespace karvelo::resources
