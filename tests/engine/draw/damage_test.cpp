// Painting only what changed: after any change the frame must be exactly a full redraw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/draw/draw_system.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// A round, soft-edged fruit: edges and the clear margin exercise the blending.
const char* kBall =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<circle cx='50' cy='50' r='44' fill='#e8412c' stroke='#5a1a10' stroke-width='6'/></svg>";
const char* kLeaf =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 60'>"
    "<ellipse cx='50' cy='30' rx='48' ry='26' fill='#3c9a3c' opacity='0.8'/></svg>";

// A small screen of everything a frame draws: world sprites (one turned, one mirrored, one
// faded), particles, and a canvas with a panel, a picture and a label.
struct Damage : ::testing::Test {
    Engine engine{7};
    DrawSystem draw{engine, 135, 240};
    Scene* scene = nullptr;
    SpriteRenderer *ball = nullptr, *turned = nullptr, *leaf = nullptr;
    GameObject *canvas = nullptr, *panel = nullptr, *button = nullptr;
    TextLabel* label = nullptr;
    ParticleSystem* burst = nullptr;

    void SetUp() override {
        draw.sprites().add("ball", kBall);
        draw.sprites().add("leaf", kLeaf);
        // No builder, so the scene starts empty and SetUp fills it by hand. Scene 1 stays empty,
        // which makes switching to it clear the picture.
        engine.registry().add(0, "screen", nullptr);
        engine.registry().add(1, "other", nullptr);
        scene = engine.loadSceneNow(0);
        ball = sprite("ball", {-2.3f, 3.1f}, 0);
        turned = sprite("ball", {1.7f, -2.2f}, 1);
        turned->gameObject().transform().localRotation = 30;
        leaf = sprite("leaf", {0.4f, 0.2f}, 2);
        // The negative x mirrors the leaf and the 1.3 also stretches it, so its painted box is
        // wider than its size alone suggests.
        leaf->gameObject().transform().localScale = {-1.3f, 1};
        leaf->setColor({1, 1, 1, 0.6f});
        GameObject* dots = scene->create("dots");
        burst = dots->addComponent<ParticleSystem>();
        // Five seconds is far longer than these tests run (30 frames are one second), so particles
        // are still alive whenever a later frame is compared.
        burst->lifetime = 5;
        dots->addComponent<ParticleRenderer>();
        canvas = scene->create("Canvas");
        canvas->addComponent<Canvas>();
        panel = scene->create("panel", canvas);
        panel->layout() = {.anchoredPosition = {-150, -400}, .size = {500, 300}};
        panel->addComponent<Image>()->setColor({0.1f, 0.1f, 0.2f, 0.5f});
        button = scene->create("button", canvas);
        button->layout() = {.anchoredPosition = {120, 300}, .size = {420, 200}};
        button->addComponent<Image>()->sprite = "ball";
        // A child of the button, so changes to the button's transform concern the caption too.
        GameObject* caption = scene->create("caption", button);
        label = caption->addComponent<TextLabel>();
        label->setText("Play");
        label->setFontSize(90);
        label->setColor({1, 1, 1, 1});
        // Has to come last: it paints the finished screen once, so that the damage of the next
        // step comes from the change under test and not from building the scene.
        step();
    }
    // Adds a sprite to the current scene at a fixed size of 2.5 units. The tests call it too, to
    // add sprites after the first paint.
    SpriteRenderer* sprite(const char* art, Vec2 at, int order) {
        GameObject* o = scene->create(art);
        o->transform().localPosition = at;
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = art;
        r->size = {2.5f, 2.5f};
        r->order = order;
        return r;
    }
    // The engine frame runs before the drawing, so what components do in their update is part of
    // the picture compared.
    void step() {
        engine.frame(kFrame);
        draw.draw();
    }
    // Adds up the boxes of the last draw. The sum equals the painted pixels as long as the boxes
    // do not overlap, which EachChange checks separately.
    long long damagedArea() const {
        long long area = 0;
        for (const PixelBox& b : draw.damage()) area += b.area();
        return area;
    }
    // The frame as painting only what changed left it, against a redraw of every pixel.
    void expectAsAFullRedraw() {
        // A copy, because the redraw below paints the draw system's frame again. With a reference
        // the picture would be compared with itself.
        const Bitmap partial = draw.frame();
        // Makes the next draw repaint everything. It also means that the following step starts
        // from a complete frame, so an error in one frame is not carried into the next comparison.
        draw.invalidate();
        const Bitmap& full = draw.draw();
        int differing = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                differing += partial.pixel(x, y) != full.pixel(x, y);
        // One count for the whole picture, so a failure reports how many pixels differ instead of
        // thousands of separate lines.
        EXPECT_EQ(differing, 0);
    }
};

// One way to alter the screen. The name is shown in the test's own name, and apply receives the
// fixture so that it can reach any object in it.
struct Change {
    const char* name;
    std::function<void(Damage&)> apply;
    bool small;  // touches a part of the frame only
};

// Names have to stay distinct after everything but letters and digits is dropped, since they
// become test names. A new kind of visible change belongs here, with small set to false if it may
// repaint half the frame or more.
const std::vector<Change> kChanges = {
    {"nothing", [](Damage&) {}, true},
    {"a sprite moves a fraction of a pixel",
     [](Damage& d) { d.ball->gameObject().transform().localPosition.x += 0.013f; }, true},
    {"a sprite turns", [](Damage& d) { d.turned->gameObject().transform().localRotation += 7; },
     true},
    {"a sprite grows",
     [](Damage& d) {
         // Grows from 2.5 around the same centre, so the new box contains the old one.
         d.ball->size = {2.9f, 2.9f};
     },
     true},
    {"a sprite is mirrored",
     [](Damage& d) {
         d.ball->gameObject().transform().localScale = {-1, 1};
     },
     true},
    {"a tint",
     [](Damage& d) {
         d.turned->setColor({1, 0.4f, 0.4f, 1});
     },
     true},
    {"a fade",
     [](Damage& d) {
         // The leaf goes from 0.6 to 0.25 opacity. What lies beneath has to be painted again
         // first; blending the fainter leaf over the old pixels would leave the stronger one
         // showing.
         d.leaf->setColor({1, 1, 1, 0.25f});
     },
     true},
    {"another picture", [](Damage& d) { d.ball->sprite = "leaf"; }, true},
    {"two sprites swap order", [](Damage& d) { d.ball->order = 3; }, true},
    {"a renderer is disabled", [](Damage& d) { d.leaf->setEnabled(false); }, true},
    {"an object goes inactive", [](Damage& d) { d.turned->gameObject().setActive(false); }, true},
    {"a new sprite",
     [](Damage& d) {
         // Order -1 is below the existing 0, 1 and 2, so the newcomer goes behind sprites that are
         // already painted.
         d.sprite("leaf", {3, 6}, -1);
     },
     true},
    {"an object is destroyed", [](Damage& d) { d.ball->gameObject().destroy(); }, true},
    {"a button pulses",
     [](Damage& d) {
         d.button->transform().localScale = {1.06f, 1.06f};
     },
     true},
    {"a label's text", [](Damage& d) { d.label->setText("Go!"); }, true},
    {"a label's colour",
     [](Damage& d) {
         d.label->setColor({1, 0.8f, 0, 1});
     },
     true},
    {"a panel moves", [](Damage& d) { d.panel->layout().anchoredPosition.y += 35; }, true},
    {"a panel darkens",
     [](Damage& d) {
         d.panel->getComponent<Image>()->setColor({0, 0, 0, 0.8f});
     },
     true},
    {"a canvas hides", [](Damage& d) { d.canvas->setActive(false); }, false},
    {"a burst of particles",
     [](Damage& d) {
         // The one change that goes on by itself: the particles keep moving after the first step.
         d.burst->play({0, 0}, {1, 1, 0, 1});
     },
     true},
    {"the background",
     [](Damage& d) {
         d.draw.setBackground({0.2f, 0.5f, 0.3f, 1});
     },
     false},
    {"another scene", [](Damage& d) { d.engine.loadSceneNow(1); }, false},
};

class EachChange : public Damage, public ::testing::WithParamInterface<Change> {};

TEST_P(EachChange, PaintsOnlyWhereItChangedAndLeavesTheFrameOfAFullRedraw) {
    // The change is applied between two paints, after the one in SetUp and before this step, so
    // the damage read below belongs to it alone.
    GetParam().apply(*this);
    step();
    // 32,400 pixels; a small change has to stay under 16,200.
    const long long whole = 135 * 240;
    if (GetParam().small) {
        EXPECT_LT(damagedArea(), whole / 2);
    }
    EXPECT_LE(draw.damage().size(), 8u);
    // Every box is compared with every other. The address test skips a box against itself, which
    // would count as overlapping, and works because both loops walk the same list.
    for (const PixelBox& a : draw.damage())
        for (const PixelBox& b : draw.damage()) EXPECT_TRUE(&a == &b || !a.overlaps(b));
    // Comes after the damage checks because it draws the frame again in full.
    expectAsAFullRedraw();
    step();  // and once things are still again, nothing is painted
    if (std::string(GetParam().name) != "a burst of particles") {
        EXPECT_EQ(damagedArea(), 0);
    }
}

// GoogleTest accepts letters, digits and underscores in these names, so the rest is dropped: "a
// label's text" becomes "alabelstext". The cast to unsigned char is needed because isalnum is
// undefined for negative values.
INSTANTIATE_TEST_SUITE_P(Frames, EachChange, ::testing::ValuesIn(kChanges), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

TEST_F(Damage, ManyThingsMovingAtOnceStayExactFrameAfterFrame) {
    // A fixed seed, so a failing frame can be reproduced.
    Random random(11);
    std::vector<SpriteRenderer*> fruit;
    // Every third one is a leaf, giving 14 leaves and 26 balls, with eight of the forty in each
    // order from 0 to 4, so ties in order are common. The braces also fix the random sequence: x
    // is drawn before y.
    for (int i = 0; i < 40; ++i)
        fruit.push_back(sprite(i % 3 ? "ball" : "leaf",
                               {random.range(-5.f, 5.f), random.range(-9.f, 9.f)}, i % 5));
    for (int frame = 0; frame < 30; ++frame) {
        for (SpriteRenderer* f : fruit) {
            Transform& t = f->gameObject().transform();
            if (random.value() < 0.5) t.localPosition.y -= random.range(0.f, 0.4f);
            if (random.value() < 0.2) t.localRotation += random.range(-20.f, 20.f);
            if (random.value() < 0.1) f->order = random.range(0, 4);
        }
        // Bursts start in frames 0, 7, 14, 21 and 28, and overlap the moving fruit for the rest of
        // the run.
        if (frame % 7 == 0) burst->play({random.range(-4.f, 4.f), 0}, {1, 1, 1, 1});
        step();
        EXPECT_LE(draw.damage().size(), 8u);
        expectAsAFullRedraw();
    }
}

}  // namespace
