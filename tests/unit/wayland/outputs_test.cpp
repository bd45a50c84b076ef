// Outputs: the logical size worked out where the compositor gives none, the output the form
// goes to, and where the form sits on an output of another size.
#include <gtest/gtest.h>

#include "forms/wayland/client/output.h"
#include "forms/wayland/lock/form_output.h"

namespace forms::wayland {
namespace {

// Checks three pure helpers against literal cases: logicalSizeOf turns an output's mode, scale and
// transform into its logical size; formOutput picks which output id receives the form; and fitZoom
// gives the factor that shrinks a form to fit whole on an output. Nothing is shared between the
// tests.
TEST(Outputs, LogicalSizeFromModeScaleAndTransform) {
    struct Case {
        PixelSize mode;
        int scale;
        std::int32_t transform;
        PixelSize logical;
    };
    // Each row traces one rule: 3840x2160 divided by scale 2 is 1920x1080 and by scale 3 is
    // 1280x720; a 90 or FLIPPED_270 transform swaps the sides, so 1920x1080 at scale 2 gives
    // 540x960; 180 keeps the order.
    const Case cases[] = {
        {{1920, 1080}, 1, WL_OUTPUT_TRANSFORM_NORMAL, {1920, 1080}},
        {{3840, 2160}, 2, WL_OUTPUT_TRANSFORM_NORMAL, {1920, 1080}},
        {{3840, 2160}, 3, WL_OUTPUT_TRANSFORM_NORMAL, {1280, 720}},
        {{1920, 1080}, 1, WL_OUTPUT_TRANSFORM_90, {1080, 1920}},
        {{1920, 1080}, 2, WL_OUTPUT_TRANSFORM_FLIPPED_270, {540, 960}},
        {{1920, 1080}, 1, WL_OUTPUT_TRANSFORM_180, {1920, 1080}},
        {{1024, 768}, 0, WL_OUTPUT_TRANSFORM_NORMAL, {1024, 768}},  // a scale of 0 counts as 1
        {{0, 0}, 1, WL_OUTPUT_TRANSFORM_NORMAL, {0, 0}},             // no mode told
    };
    for (const Case& c : cases) {
        const PixelSize got = logicalSizeOf(c.mode, c.scale, c.transform);
        // The rows have no names, so the message spells out the inputs of a failing row.
        EXPECT_EQ(got, c.logical) << c.mode.width << "x" << c.mode.height << " scale " << c.scale << " transform "
                                  << c.transform;
    }
}

TEST(Outputs, TheFormGoesWhereThePointerWasElseToTheFirstOutput) {
    using Ids = std::vector<std::uint32_t>;
    // With no pointer output, the first id in the list (7) wins, not the lowest (4).
    EXPECT_EQ(formOutput(Ids{7, 9, 4}, std::nullopt), 7u);
    EXPECT_EQ(formOutput(Ids{7, 9, 4}, 9u), 9u);
    EXPECT_EQ(formOutput(Ids{7, 4}, 9u), 7u) << "the pointer's output has gone";
    // An empty list gives no output, even when a pointer output is named.
    EXPECT_EQ(formOutput(Ids{}, 9u), std::nullopt);
}

TEST(Outputs, AFormLargerThanItsOutputIsDrawnSmallerToFitWhole) {
    // The zoom is the smaller of the two side ratios, never above 1: a 1024x300 output with a
    // 1024x600 form gives min(1, 0.5) = 0.5.
    EXPECT_DOUBLE_EQ(fitZoom(1024, 768, 1024, 768), 1.0);
    EXPECT_DOUBLE_EQ(fitZoom(1920, 1080, 1024, 768), 1.0) << "a larger output draws it as it is";
    EXPECT_DOUBLE_EQ(fitZoom(512, 384, 1024, 768), 0.5) << "the output's scale went from 1 to 2";
    EXPECT_DOUBLE_EQ(fitZoom(1024, 300, 1024, 600), 0.5) << "the tighter side decides";
    EXPECT_DOUBLE_EQ(fitZoom(0, 0, 1024, 768), 1.0) << "an output of no size yet";
}

}  // namespace
}  // namespace forms::wayland
