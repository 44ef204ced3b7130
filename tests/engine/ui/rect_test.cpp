// Tests of UI rectangles: anchors, pivots and sizes, y down on the screen, scales carried down.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"

using namespace eng;

namespace {

// Compares each edge by itself, so a failure names the side that is off. EXPECT_FLOAT_EQ allows a
// few units of rounding in the last place.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.min.x, expected.min.x);
    EXPECT_FLOAT_EQ(actual.min.y, expected.min.y);
    EXPECT_FLOAT_EQ(actual.max.x, expected.max.x);
    EXPECT_FLOAT_EQ(actual.max.y, expected.max.y);
}

struct LayoutCase {
    const char* label;
    // Fields left out keep their defaults. An empty layout is a 100 x 100 box with its anchors and
    // pivot in the middle, as the "centred" row shows.
    RectLayout layout;
    Rect expected;  // in the parent's space, y up
};

TEST(LayoutRect, AnchorsPivotAndSizeInsideTheParent) {
    // Starts away from the origin and has unequal sides, so a forgotten offset or swapped axes
    // would change the results.
    const Rect parent{{100, 200}, {500, 1000}};  // 400 x 800
    // The width is the span between the anchors plus size, and the pivot sits at its own fraction
    // of that span plus anchoredPosition. In the last row the anchors are at x 200 and 400, so the
    // width is 200 + 0. The pivot fraction 0 picks 200, the shift makes it 230, and the box runs
    // from 230 to 430. The same rule gives the margin row 400 - 40 = 360.
    const LayoutCase cases[] = {
        {"centred", {}, {{250, 550}, {350, 650}}},
        {"anchored position moves the pivot",
         {.anchoredPosition = {10, -20}, .size = {40, 60}},
         {{290, 550}, {330, 610}}},
        {"top-right anchor, pivot at the corner",
         {.anchorMin = {1, 1},
          .anchorMax = {1, 1},
          .anchoredPosition = {-10, -10},
          .size = {50, 30},
          .pivot = {1, 1}},
         {{440, 960}, {490, 990}}},
        {"bottom-left pivot",
         {.anchorMin = {0, 0},
          .anchorMax = {0, 0},
          .anchoredPosition = {},
          .size = {50, 30},
          .pivot = {0, 0}},
         {{100, 200}, {150, 230}}},
        {"stretched fills with size 0",
         {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .anchoredPosition = {}, .size = {0, 0}},
         {{100, 200}, {500, 1000}}},
        {"stretched with a margin of 20 each side",
         {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .anchoredPosition = {}, .size = {-40, -40}},
         {{120, 220}, {480, 980}}},
        {"stretched across, fixed height at the bottom",
         {.anchorMin = {0, 0},
          .anchorMax = {1, 0},
          .anchoredPosition = {0, 50},
          .size = {0, 100},
          .pivot = {0.5f, 0}},
         {{100, 250}, {500, 350}}},
        {"stretched with an off-centre pivot and a shift",
         {.anchorMin = {0.25f, 0.5f},
          .anchorMax = {0.75f, 0.5f},
          .anchoredPosition = {30, 0},
          .size = {0, 40},
          .pivot = {0, 0.5f}},
         {{230, 580}, {430, 620}}},
    };
    for (const LayoutCase& c : cases) {
        // Adds the row's label to each failure, since all rows share the same checks.
        SCOPED_TRACE(c.label);
        expectRect(layoutRect(parent, c.layout), c.expected);
    }
}

struct ScreenRectTest : ::testing::Test {
    // The test framework builds a new fixture for each test, so no scene or object carries over
    // from one test to the next.
    Engine engine;
    Scene* scene = nullptr;
    GameObject* canvas = nullptr;
    void SetUp() override {
        engine.registry().add(0, "ui", nullptr);
        scene = engine.loadSceneNow(0);
        canvas = scene->create("Canvas");
        // This component is what gives the objects below it a screen rectangle; without it
        // screenRect comes back empty.
        canvas->addComponent<Canvas>();
    }
    GameObject* make(const char* name, GameObject* parent, RectLayout layout) {
        GameObject* o = scene->create(name, parent);
        o->layout() = layout;
        return o;
    }
};

// Anchors count y upwards, so (0, 1) is the canvas's top-left corner, and it must come out as y 0
// on the screen. The canvas itself measures 1080 x 1920.
TEST_F(ScreenRectTest, ScreenRectsHaveYDownFromTheTopLeft) {
    GameObject* top = make("top", canvas,
                           {.anchorMin = {0, 1},
                            .anchorMax = {0, 1},
                            .anchoredPosition = {},
                            .size = {200, 100},
                            .pivot = {0, 1}});
    expectRect(*screenRect(*top), {{0, 0}, {200, 100}});
    expectRect(*screenRect(*canvas), {{0, 0}, {1080, 1920}});
}

TEST_F(ScreenRectTest, ChildrenLayOutInsideTheirParentAndPlainObjectsFillIt) {
    GameObject* panel = make(
        "panel", canvas,
        {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .anchoredPosition = {}, .size = {-80, -80}});
    // Passes the panel's area on unchanged: 40 in from each side, so x 40 to 1040 and y 40 to
    // 1880.
    GameObject* group = scene->create("group", panel);  // no layout of its own
    // Anchor and pivot are both the bottom-right corner, so the box grows left and up from (1040,
    // 1880) on the screen, to x 940 and y 1780.
    GameObject* corner = make("corner", group,
                              {.anchorMin = {1, 0},
                               .anchorMax = {1, 0},
                               .anchoredPosition = {},
                               .size = {100, 100},
                               .pivot = {1, 0}});
    expectRect(*screenRect(*group), {{40, 40}, {1040, 1880}});
    expectRect(*screenRect(*corner), {{940, 1780}, {1040, 1880}});
}

TEST_F(ScreenRectTest, ScaleActsAboutThePivotAndCarriesToChildren) {
    GameObject* panel =
        make("panel", canvas, {.anchoredPosition = {}, .size = {400, 200}});  // centred at 540, 960
    // The size becomes 800 x 100 around the unmoved pivot at (540, 960), so x runs from 140 to 940
    // and y from 910 to 1010.
    panel->transform().localScale = {2, 0.5f};
    // The child takes over the panel's scale and measures 200 x 50 on the screen. It stays in the
    // panel's scaled bottom-left corner, so y runs from 960 down to 1010.
    GameObject* child = make("child", panel,
                             {.anchorMin = {0, 0},
                              .anchorMax = {0, 0},
                              .anchoredPosition = {},
                              .size = {100, 100},
                              .pivot = {0, 0}});
    expectRect(*screenRect(*panel), {{140, 910}, {940, 1010}});
    expectRect(*screenRect(*child), {{140, 960}, {340, 1010}});
    // Multiplying the edges by -1 would swap left and right. The result must still have min below
    // max: 340 to 740, the same as without the mirror.
    panel->transform().localScale = {-1, 1};  // a mirror keeps a proper rectangle
    expectRect(*screenRect(*panel), {{340, 860}, {740, 1060}});
}

TEST_F(ScreenRectTest, OutsideACanvasThereIsNoScreenRect) {
    GameObject* loose = scene->create("loose");
    // A layout alone is not enough: with no canvas among its parents there is nothing to measure
    // against, and screenRect returns an empty optional.
    loose->layout().size = {10, 10};
    EXPECT_FALSE(screenRect(*loose));
    EXPECT_EQ(canvasOf(*loose), nullptr);
}

}  // namespace
