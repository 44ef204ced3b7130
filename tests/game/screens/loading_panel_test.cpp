// The loading overlay's dots and fruit toy.
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/screens/loading_panel.h"
#include "tests/game/audio/sound_pool.h"

namespace game::testing {
namespace {

constexpr int kFramesPerFruit = 90;  // 3 s

// A loading overlay filling the canvas, with its animator, the two dot labels, the four fruits
// (each at its own height) and the particles. `open` adds the panel and runs the frame in which
// it starts.
struct LoadingOverlay : SoundPool {
    eng::GameObject* overlay = nullptr;
    eng::Animator* animator = nullptr;
    LoadingPanel* panel = nullptr;
    std::vector<eng::GameObject*> fruits;  // apple, watermelon, banana, mango

    void SetUp() override {
        SoundPool::SetUp();
        eng::GameObject* canvas = scene->create("canvas");
        canvas->addComponent<eng::Canvas>();
        overlay = scene->create("loadingPanel", canvas);
        overlay->layout() = {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};
        animator = overlay->addComponent<eng::Animator>();
        animator->addTrigger("trigger");
        float height = -300;
        for (const char* name : {"apple", "watermelon", "banana", "mango"}) {
            eng::GameObject* fruit = scene->create(name, overlay);
            fruit->layout().anchoredPosition = {0, height += 100};
            fruit->addComponent<eng::Image>();
            fruit->setActive(false);
            fruits.push_back(fruit);
        }
    }
    void open(bool interactable) {
        panel = overlay->addComponent<LoadingPanel>();
        panel->interactable = interactable;
        panel->arDots = scene->create("arDots", overlay)->addComponent<eng::TextLabel>();
        panel->enDots = scene->create("enDots", overlay)->addComponent<eng::TextLabel>();
        panel->apple = fruits[0];
        panel->watermelon = fruits[1];
        panel->banana = fruits[2];
        panel->mango = fruits[3];
        panel->particles = scene->create("particles")->addComponent<eng::ParticleSystem>();
        panel->yumble = {"", &chime, 1, 0.9f};
        frames(1);
    }
    // The fruits on display, as 0 and 1, apple first.
    std::string shown() const {
        std::string s;
        for (const eng::GameObject* f : fruits) s += f->activeSelf() ? '1' : '0';
        return s;
    }
    bool eaten(size_t fruit) const { return !fruits[fruit]->getComponent<eng::Image>()->enabled(); }
    bool animated() {
        const bool set = animator->getBool("trigger");
        animator->resetTrigger("trigger");
        return set;
    }
    const std::vector<eng::Particle>& burst() const { return panel->particles->particles(); }
};

// The panel starts in the first frame; fruit k (from 1) comes up k * 3 s later.
TEST_F(LoadingOverlay, FruitsComeUpEveryThreeSecondsInTurnWithAGapAfterTheMango) {
    open(true);
    const char* cycle[] = {"1000", "0100", "0010", "0001", "0000"};
    std::set<float> places;
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step < 5; ++step) {
            frames(kFramesPerFruit - 1);
            EXPECT_EQ(shown(), step == 0 ? "0000" : cycle[step - 1]) << round << step;
            EXPECT_FALSE(animated());
            frames(1);
            EXPECT_EQ(shown(), cycle[step]) << round << step;
            EXPECT_EQ(panel->counter, (step + 1) % 5);  // the gap sets the cycle back at once
            EXPECT_TRUE(animated());
            if (step == 4) continue;
            const eng::Vec2 at = fruits[size_t(step)]->layout().anchoredPosition;
            EXPECT_GE(at.x, -220);
            EXPECT_LE(at.x, 220);
            EXPECT_FLOAT_EQ(at.y, -200 + 100 * step);
            places.insert(at.x);
        }
    }
    EXPECT_GT(places.size(), 4u);  // each fruit draws its own place
}

TEST_F(LoadingOverlay, TheDotsCycleEveryTwoSecondsInBothLanguages) {
    open(false);
    const char* dots[] = {"", ".", "..", "..."};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(panel->arDots->text(), dots[i % 4]) << i;
        EXPECT_EQ(panel->enDots->text(), dots[i % 4]) << i;
        frames(15);
    }
}

TEST_F(LoadingOverlay, WithTheToyOffNoFruitComesUpAndTapsDoNothing) {
    open(false);
    frames(20 * 30);
    EXPECT_EQ(shown(), "0000");
    EXPECT_FALSE(animated());
    panel->counter = 2;  // even with a fruit named
    panel->FruitClick(*fruits[1]);
    EXPECT_FALSE(eaten(1));
    EXPECT_TRUE(burst().empty());
    EXPECT_FALSE(source(0).isPlaying());
}

// Where the burst starts: the fruit's place on the 1080 x 1920 canvas, 100 pixels a unit.
eng::Vec2 worldOf(const eng::GameObject& fruit) {
    const eng::Vec2 at = fruit.layout().anchoredPosition;
    return {at.x / 100, at.y / 100};
}

TEST_F(LoadingOverlay, EatingAFruitHidesItsPictureWithASoundAndABurstInItsColour) {
    const eng::Color colours[] = {{0.5229619f, 0.9811321f, 0.8318727f, 1},
                                  {0.9803922f, 0.580847f, 0.5215687f, 1},
                                  {0.9681568f, 0.9803922f, 0.5215687f, 1},
                                  {1, 0.8031938f, 0, 1}};
    open(true);
    constexpr int kSettle = 31;  // the burst and the sound are over
    for (size_t fruit = 0; fruit < 4; ++fruit) {
        frames(fruit == 0 ? kFramesPerFruit : kFramesPerFruit - kSettle);
        panel->particles->gameObject().setActive(false);  // keep the burst still to look at it
        panel->FruitClick(*fruits[fruit]);
        EXPECT_TRUE(eaten(fruit)) << fruit;
        EXPECT_TRUE(fruits[fruit]->activeSelf()) << fruit;
        ASSERT_FALSE(burst().empty()) << fruit;
        EXPECT_EQ(burst().back().color, colours[fruit]) << fruit;
        const eng::Vec2 from = worldOf(*fruits[fruit]);
        EXPECT_NEAR(burst().back().position.x, from.x, 1e-4) << fruit;
        EXPECT_NEAR(burst().back().position.y, from.y, 1e-4) << fruit;
        EXPECT_TRUE(source(0).isPlaying()) << fruit;
        EXPECT_EQ(source(0).clip, &chime);
        panel->particles->gameObject().setActive(true);
        frames(kSettle);
        ASSERT_TRUE(burst().empty());
    }
    frames(2 * kFramesPerFruit - kSettle);  // the next cycle brings the apple back whole
    ASSERT_EQ(shown(), "1000");
    EXPECT_FALSE(eaten(0));
}

TEST_F(LoadingOverlay, ATapEatsTheFruitOnDisplayAndBurstsWhereTheTapWas) {
    open(true);
    frames(kFramesPerFruit);
    panel->FruitClick(*fruits[2]);  // the apple is on display
    EXPECT_TRUE(eaten(0));
    EXPECT_FALSE(eaten(2));
    EXPECT_NEAR(burst().back().position.y, worldOf(*fruits[2]).y, 1e-4);
    const size_t first = burst().size();
    panel->FruitClick(*fruits[0]);  // again before the next fruit: another sound and burst
    EXPECT_EQ(burst().size(), 2 * first);
    EXPECT_TRUE(source(1).isPlaying());
}

TEST_F(LoadingOverlay, TapsBeforeTheFirstFruitAndInTheGapAfterTheMangoDoNothing) {
    open(true);
    for (int frameCount : {kFramesPerFruit - 1, 4 * kFramesPerFruit + 1}) {
        frames(frameCount);
        for (eng::GameObject* fruit : fruits) panel->FruitClick(*fruit);
        EXPECT_TRUE(burst().empty()) << frameCount;
        EXPECT_FALSE(source(0).isPlaying()) << frameCount;
        for (size_t f = 0; f < 4; ++f) EXPECT_FALSE(eaten(f)) << frameCount;
    }
    EXPECT_EQ(panel->counter, 0);
}

}  // namespace
}  // namespace game::testing
