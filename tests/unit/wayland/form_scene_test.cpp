// A lock screen as the Wayland backend draws it: controls placed from their twips, in the
// shared look's frames and colours, at the output's scale, the form in the middle of a larger
// output; where the pointer is over; what a change costs to draw again.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "forms/engine.h"
#include "forms/headless/headless_backend.h"
#include "forms/look.h"
#include "forms/wayland/draw/form_scene.h"

namespace forms::wayland {
namespace {

// A small lock-screen-like form at known places: 15 twips a pixel.
class Pane : public Form {
public:
    explicit Pane(Engine& e) : Form(e, "Pane") {}
    TextBox Box{*this, "Box"};
    CommandButton Ok{*this, "Ok"};
    Label Title{*this, "Title"};

protected:
    void design() override {
        setBorderStyle(BorderStyle::None);
        setClientSize(400 * 15, 300 * 15);
        setBackColor(0x102030);
        Box.move(10 * 15, 20 * 15, 100 * 15, 20 * 15);
        Box.setPasswordChar('*');
        Ok.setCaption("Ok");
        Ok.move(150 * 15, 20 * 15, 60 * 15, 30 * 15);
        Title.setCaption("Title");
        Title.move(10 * 15, 100 * 15, 200 * 15, 40 * 15);
        Title.setForeColor(0xFF0000);
        Title.setFont({"Times New Roman", 18, true});
        Title.setBackColor(0x102030);
    }
};

bool dark(std::uint32_t c) { return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; }
bool red(std::uint32_t c) { return ((c >> 16) & 0xFF) >= 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x60; }

struct Picture {
    cairo_surface_t* surface;
    int scale;
    std::uint32_t at(int x, int y) const {
        const int stride = cairo_image_surface_get_stride(surface);
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) + y * stride);
        return row[x] & 0xFFFFFF;
    }
    // The colour of logical pixel (x, y): every buffer pixel it covers has it, or 0xFFFFFFFF.
    std::uint32_t logical(int x, int y) const {
        const std::uint32_t first = at(x * scale, y * scale);
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                if (at(x * scale + dx, y * scale + dy) != first) return 0xFFFFFFFF;
        return first;
    }
    // Buffer pixels in the logical rectangle that pass the test (text is smoothed at its
    // edges: its colour is looked for by what it is near).
    template <class Test>
    int count(Rect r, Test test) const {
        int n = 0;
        for (int y = r.y * scale; y < (r.y + r.h) * scale; ++y)
            for (int x = r.x * scale; x < (r.x + r.w) * scale; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

class FormSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.start([this] { pane().Show(); });
    }
    void TearDown() override {
        for (cairo_surface_t* s : surfaces_) cairo_surface_destroy(s);
    }
    Pane& pane() { return engine.instance<Pane>(); }
    Picture paint(FormScene& scene, PixelSize size, int scale) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width * scale, size.height * scale);
        surfaces_.push_back(s);
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, scale, scale);
        scene.sized(size);
        scene.paint(cr, {0, 0, size.width, size.height}, size);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        return {s, scale};
    }

    headless::HeadlessBackend backend{1024, 768};
    Engine engine{backend};
    FormMarks marks;

private:
    std::vector<cairo_surface_t*> surfaces_;
};

TEST_F(FormSceneTest, ControlsInTheSharedLookAtEveryScale) {
    FormScene scene(pane(), marks);
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const Picture p = paint(scene, {400, 300}, scale);
        EXPECT_EQ(p.logical(0, 0), 0x102030u) << "the form's ground";
        // The text box at (10, 20), 100 x 20: sunken, white inside.
        EXPECT_EQ(p.logical(10, 20), look::kSunken.rings[0].topLeft);
        EXPECT_EQ(p.logical(109, 39), look::kSunken.rings[0].bottomRight);
        EXPECT_EQ(p.logical(11, 21), look::kSunken.rings[1].topLeft);
        EXPECT_EQ(p.logical(60, 30), look::kField);
        EXPECT_EQ(p.logical(110, 20), 0x102030u) << "nothing of the box past its width";
        // The button at (150, 20), 60 x 30: raised, in the face colour.
        EXPECT_EQ(p.logical(150, 20), look::kRaised.rings[0].topLeft);
        EXPECT_EQ(p.logical(209, 49), look::kRaised.rings[0].bottomRight);
        EXPECT_EQ(p.logical(152, 22), look::kFace);
        EXPECT_GT(p.count({152, 22, 56, 26}, dark), 0) << "the caption in the button";
        // The title, red on its ground, its ground reaching the caption's margins.
        EXPECT_GT(p.count({10, 100, 200, 40}, red), 0);
        EXPECT_EQ(p.logical(7, 100), 0x102030u);
    }
}

TEST_F(FormSceneTest, APasswordShowsAMarkPerCharacterAndTheFocusAndThePressedButtonShow) {
    FormScene scene(pane(), marks);
    const Picture empty = paint(scene, {400, 300}, 1);
    const int inkEmpty = empty.count({12, 22, 96, 16}, dark);
    engine.userTextChanged(pane().Box, "pé");  // two characters, three bytes
    const Picture two = paint(scene, {400, 300}, 1);
    engine.userTextChanged(pane().Box, "péxy");
    const Picture four = paint(scene, {400, 300}, 1);
    const int inkTwo = two.count({12, 22, 96, 16}, dark) - inkEmpty;
    const int inkFour = four.count({12, 22, 96, 16}, dark) - inkEmpty;
    EXPECT_GT(inkTwo, 0);
    EXPECT_NEAR(inkFour, 2 * inkTwo, inkTwo / 4) << "marks for characters, not bytes";

    // A password as long as a lock's may be costs about what a short one costs to draw (each
    // keystroke draws the box again), and its end, where the cursor is, shows.
    engine.userFocus(pane().Box);
    auto fastest = [&](std::size_t length) {
        engine.userTextChanged(pane().Box, std::string(length, 'x'));
        marks.cursor = length;
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            paint(scene, {400, 300}, 1);
            best = std::min(best, std::chrono::steady_clock::now() - start);
        }
        return best;
    };
    const auto shortOne = fastest(8);
    const auto longest = fastest(64 * 1024);
    EXPECT_LT(longest, 10 * shortOne) << "the marks that do not show are drawn too";
    const Picture full = paint(scene, {400, 300}, 1);
    EXPECT_GT(full.count({12, 22, 96, 16}, dark), inkFour) << "the box is full of marks";
    EXPECT_EQ(full.count({105, 22, 1, 16}, dark), 12) << "the cursor, 12 pixels high, at the box's right end";

    // The focus on the button: a dotted mark inside its frame; held down, it is sunken.
    engine.userFocus(pane().Ok);
    const Picture focused = paint(scene, {400, 300}, 1);
    EXPECT_EQ(focused.logical(152, 22), look::kText) << "the focus mark's first dot";
    EXPECT_EQ(focused.logical(153, 22), look::kFace);
    marks.pressed = &pane().Ok;
    const Picture pressed = paint(scene, {400, 300}, 1);
    EXPECT_EQ(pressed.logical(150, 20), look::kSunken.rings[0].topLeft);
}

TEST_F(FormSceneTest, OnALargerOutputTheFormSitsInTheMiddleAndHitsFollowIt) {
    FormScene scene(pane(), marks);
    const Picture p = paint(scene, {800, 500}, 2);
    // (800 - 400) / 2 = 200 across, (500 - 300) / 2 = 100 down.
    EXPECT_EQ(scene.originX(), 200);
    EXPECT_EQ(scene.originY(), 100);
    EXPECT_EQ(p.logical(210, 120), look::kSunken.rings[0].topLeft);
    EXPECT_EQ(scene.controlAt(215, 125), &pane().Box);
    EXPECT_EQ(scene.controlAt(355, 125), &pane().Ok);
    EXPECT_EQ(scene.controlAt(15, 25), nullptr) << "where the box would be without the offset";
    pane().Ok.setVisible(false);
    EXPECT_EQ(scene.controlAt(355, 125), nullptr) << "a hidden button takes no click";
}

TEST_F(FormSceneTest, OnASmallerOutputTheWholeFormIsDrawnSmaller) {
    FormScene scene(pane(), marks);
    // 400 x 300 on 200 x 200: half the size, 25 pixels from the top.
    const Picture p = paint(scene, {200, 200}, 2);
    EXPECT_DOUBLE_EQ(scene.zoom(), 0.5);
    EXPECT_DOUBLE_EQ(scene.originY(), 25);
    EXPECT_EQ(scene.controlAt(10, 40), &pane().Box) << "the box's (20, 30) drawn at (10, 40)";
    EXPECT_EQ(scene.areaOf(pane().Ok), (Rect{75, 35, 30, 15}));
    EXPECT_EQ(p.logical(74, 36), 0x102030u) << "left of the button";
    EXPECT_EQ(p.logical(78, 38), look::kFace) << "the button's face, drawn smaller";
    EXPECT_GT(p.count({5, 75, 100, 20}, red), 0) << "the title is still there";
}

TEST_F(FormSceneTest, AChangeCostsWhereTheControlWasAndWhereItIs) {
    FormScene scene(pane(), marks);
    paint(scene, {400, 300}, 1);
    pane().Title.setLeft(50 * 15);
    // The label's ground reaches 3 pixels past each side: from 7 to 213 across before, from 47
    // to 253 now.
    EXPECT_EQ(scene.changed(pane().Title), (Rect{7, 100, 246, 40}));
    EXPECT_EQ(scene.changed(pane().Title), (Rect{47, 100, 206, 40})) << "once drawn, only where it is";
    pane().Box.setVisible(false);
    EXPECT_EQ(scene.changed(pane().Box), (Rect{10, 20, 100, 20})) << "hidden: where it was";
}

}  // namespace
}  // namespace forms::wayland
