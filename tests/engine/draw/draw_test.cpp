// Tests of drawing a frame: the camera, draw order, canvases, mirrored widgets, labels, particles.
#include <gtest/gtest.h>

#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 30.0;
// Opaque blue, a colour the test pictures do not use, so a blue pixel means that nothing was
// painted there.
const Color kSky{0, 0, 1, 1};

// The square fills its whole view box with one flat colour, so a pixel well inside it can be
// compared exactly.
std::string square(const char* fill) {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>") +
           "<rect width='10' height='10' fill='" + fill + "'/></svg>";
}

// Packs an opaque colour the way Bitmap::pixel returns it, with alpha in the top byte: argb(0,
// 255, 0) is 0xff00ff00.
uint32_t argb(int r, int g, int b) { return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

struct Drawing : ::testing::Test {
    Engine engine;
    DrawSystem draw{engine, 108, 192};  // one pixel is 0.1 world units or 10 canvas pixels
    Scene* scene = nullptr;

    void SetUp() override {
        draw.setBackground(kSky);
        draw.sprites().add("red", square("#ff0000"));
        draw.sprites().add("green", square("#00ff00"));
        engine.registry().add(0, "s", nullptr);
        scene = engine.loadSceneNow(0);
    }
    // The size of 2 units makes every sprite 20 x 20 pixels on this frame.
    SpriteRenderer* sprite(const char* art, Vec2 at, int order) {
        GameObject* o = scene->create(art);
        o->transform().localPosition = at;
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = art;
        r->size = {2, 2};
        r->order = order;
        return r;
    }
    // Draws a new frame on each call without running an engine frame, so a change made just before
    // it is already visible.
    uint32_t at(int x, int y) { return draw.draw().pixel(x, y); }
};

TEST_F(Drawing, TheCameraMapsTheWorldWithYUpAndOrderDecidesWhatIsOnTop) {
    sprite("green", {0, 0}, 1);
    sprite("red", {0, 0}, 0);          // drawn first despite being made later
    sprite("red", {-4, 8}, 0);         // near the top left
    // The frame's centre, where the world's origin falls: 108 / 2 = 54 and 192 / 2 = 96.
    EXPECT_EQ(at(54, 96), argb(0, 255, 0));
    // World (-4, 8) is 40 pixels left of the centre and 80 above it: 54 - 40 = 14 and 96 - 80 =
    // 16. With y pointing down it would land on row 176, which the next check expects to be sky.
    EXPECT_EQ(at(14, 16), argb(255, 0, 0));
    EXPECT_EQ(at(14, 176), argb(0, 0, 255));  // the bottom left is still sky
}

TEST_F(Drawing, DisabledAndInactiveRenderersAreNotDrawn) {
    auto* r = sprite("red", {0, 0}, 0);
    r->setEnabled(false);
    EXPECT_EQ(at(54, 96), argb(0, 0, 255));
    // Enabled again before the object is switched off, so that each of the two switches is seen to
    // hide the sprite by itself.
    r->setEnabled(true);
    r->gameObject().setActive(false);
    EXPECT_EQ(at(54, 96), argb(0, 0, 255));
    r->gameObject().setActive(true);
    EXPECT_EQ(at(54, 96), argb(255, 0, 0));
}

TEST_F(Drawing, CanvasesDrawOverTheWorldInSortOrderAndHierarchyOrder) {
    sprite("red", {0, 0}, 5);
    GameObject* low = scene->create("low");
    low->addComponent<Canvas>()->sortOrder = 1;
    GameObject* high = scene->create("high");
    high->addComponent<Canvas>()->sortOrder = 0;
    GameObject* panel = scene->create("panel", low);
    panel->layout() = {.size = {200, 200}};  // 20 x 20 frame pixels at the centre
    panel->addComponent<Image>()->setColor({1, 1, 1, 1});  // no sprite: a flat panel
    GameObject* badge = scene->create("badge", high);
    // 300 canvas units are 30 pixels, so the badge is centred on column 54 + 30 = 84, clear of the
    // panel, which ends at column 64.
    badge->layout() = {.anchoredPosition = {300, 0}, .size = {100, 100}};
    badge->addComponent<Image>()->sprite = "green";
    EXPECT_EQ(at(54, 96), argb(255, 255, 255));  // the panel covers the red sprite
    EXPECT_EQ(at(84, 96), argb(0, 255, 0));
    // Hiding the panel uncovers the sprite below, which shows that the sprite had been covered and
    // not dropped.
    panel->setActive(false);
    EXPECT_EQ(at(54, 96), argb(255, 0, 0));
}

TEST_F(Drawing, AWidgetPictureWithANegativeScaleIsMirrored) {
    // The left half is red and the right half green, so mirroring swaps the colours while the
    // outline stays the same.
    draw.sprites().add("halves", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                 "<rect width='5' height='10' fill='#ff0000'/>"
                                 "<rect x='5' width='5' height='10' fill='#00ff00'/></svg>");
    GameObject* canvas = scene->create("canvas");
    canvas->addComponent<Canvas>();
    GameObject* icon = scene->create("icon", canvas);
    icon->layout() = {.size = {400, 400}};  // 40 x 40 frame pixels at the centre
    icon->addComponent<Image>()->sprite = "halves";
    // The icon spans columns 34 to 74 and changes colour at 54. Columns 44 and 64 are the middles
    // of the halves, away from the blended edge.
    EXPECT_EQ(at(44, 96), argb(255, 0, 0));  // red on the left
    EXPECT_EQ(at(64, 96), argb(0, 255, 0));
    // The scale works about the icon's centre, so the same two columns can be read again.
    icon->transform().localScale = {-1, 1};
    EXPECT_EQ(at(44, 96), argb(0, 255, 0));  // and on the right once mirrored
    EXPECT_EQ(at(64, 96), argb(255, 0, 0));
}

TEST_F(Drawing, ACanvasBelowAnotherObjectIsDrawnAndASliderShowsItsFill) {
    GameObject* managers = scene->create("managers");
    // The canvas is not a root object here, so the drawing has to find it further down the
    // hierarchy.
    GameObject* canvas = scene->create("canvas", managers);
    canvas->addComponent<Canvas>();
    GameObject* gauge = scene->create("gauge", canvas);
    gauge->layout() = {.size = {1000, 200}};  // 100 x 20 frame pixels at the centre
    auto* slider = gauge->addComponent<Slider>();
    GameObject* fill = scene->create("fill", gauge);
    // The fill is given no layout of its own; the slider sizes it through fillRect according to
    // its value.
    fill->addComponent<Image>()->setColor({1, 1, 1, 1});
    slider->fillRect = fill;
    slider->setValue(0.5f);
    // The gauge spans columns 4 to 104. At 0.5 the fill ends at 54, so column 20 is white and 90
    // is still sky; at 1 it reaches 104 and covers both.
    EXPECT_EQ(at(20, 96), argb(255, 255, 255));  // the left half is filled
    EXPECT_EQ(at(90, 96), argb(0, 0, 255));
    slider->setValue(1);
    EXPECT_EQ(at(90, 96), argb(255, 255, 255));
}

TEST_F(Drawing, LabelsAreDrawnInsideTheirRectangle) {
    GameObject* canvas = scene->create("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* o = scene->create("label", canvas);
    // 500 units up puts the centre on row 96 - 50 = 46, and a height of 300 gives 15 rows either
    // way: rows 31 to 61.
    o->layout() = {.anchoredPosition = {0, 500}, .size = {1000, 300}};
    auto* label = o->addComponent<TextLabel>();
    label->setText("WWW");
    label->setFontSize(200);
    label->setColor({1, 1, 1, 1});
    const Bitmap& frame = draw.draw();
    int inside = 0, outside = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Anything that is not pure sky counts as text, including the faint pixels at the
            // edges of the letters.
            if (frame.pixel(x, y) == argb(0, 0, 255)) continue;
            (y >= 31 && y <= 61 ? inside : outside)++;  // the label's box, 45 +- 15 rows
        }
    // A low bar, so that the exact letter shapes do not matter, whereas a single pixel outside the
    // box fails the test.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(Drawing, ParticlesAreDrawnWhileTheyLive) {
    GameObject* o = scene->create("burst");
    auto* p = o->addComponent<ParticleSystem>();
    p->size = 1;
    // Without speed or gravity the particles stay at the origin, where the centre pixel can see
    // them.
    p->speed = 0;
    p->gravity = 0;
    p->lifetime = 0.2f;
    o->addComponent<ParticleRenderer>();
    engine.frame(kFrame);
    p->play({0, 0}, {1, 0, 0, 1});
    EXPECT_NE(at(54, 96), argb(0, 0, 255));
    // Eight frames are about 0.27 s, past the lifetime of 0.2 s. Six would be exactly 0.2 s and
    // leave the result to rounding.
    for (int i = 0; i < 8; ++i) engine.frame(kFrame);
    EXPECT_EQ(at(54, 96), argb(0, 0, 255));
}

}  // namespace
