// The loading overlay's cycling dots and its fruit toy.
#include "game/screens/loading_panel.h"

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_label.h"
#include "game/audio/sound_manager.h"

namespace game {

namespace {
constexpr double kDotStep = 0.5;    // seconds of game time per dot
constexpr double kFruitStep = 3.0;  // seconds of game time between fruits
constexpr float kFruitRange = 220;  // how far from the middle a fruit may pop up, both ways
constexpr int32_t kFruits = 4;
constexpr float kPixelsPerUnit = 100;  // reference pixels per world unit

// The particle colour of each fruit, apple first.
constexpr eng::Color kFruitColors[kFruits] = {
    {0.5229619f, 0.9811321f, 0.8318727f, 1},
    {0.9803922f, 0.580847f, 0.5215687f, 1},
    {0.9681568f, 0.9803922f, 0.5215687f, 1},
    {1, 0.8031938f, 0, 1},
};

// Where a rectangle of the overlay sits in the world, so the burst starts on the fruit.
eng::Vec2 worldCentre(const eng::GameObject& object) {
    const auto rect = eng::screenRect(object);
    if (!rect) return object.worldPosition();
    const eng::Vec2 c = rect->center();
    const eng::Vec2 half = eng::Canvas::kReferenceSize * 0.5f;
    return {(c.x - half.x) / kPixelsPerUnit, (half.y - c.y) / kPixelsPerUnit};
}

void setImage(eng::GameObject& fruit, bool on) {
    if (auto* image = fruit.getComponent<eng::Image>()) image->setEnabled(on);
}
}  // namespace

void LoadingPanel::start() {
    StartCoroutine(LoadingTextAnim());
    StartCoroutine(Reposition());
}

eng::Routine LoadingPanel::LoadingTextAnim() {
    for (;;) {
        for (const char* dots : {"", ".", "..", "..."}) {
            setDots(dots);
            co_await eng::waitSeconds(kDotStep);
        }
    }
}

// One fruit every 3 s, apple, watermelon, banana, mango, then 3 s without one, and again.
eng::Routine LoadingPanel::Reposition() {
    while (interactable) {
        if (counter > kFruits) {
            counter = 0;
            continue;
        }
        co_await eng::waitSeconds(kFruitStep);
        DisableFruits();
        const float x = engine().random().range(-kFruitRange, kFruitRange);
        if (eng::GameObject* fruit = fruitNamed(++counter)) popUp(*fruit, x);
        if (auto* animator = gameObject().getComponent<eng::Animator>())
            animator->setTrigger("trigger");
    }
}

void LoadingPanel::FruitClick(eng::GameObject& fruit) {
    if (!interactable || counter < 1 || counter > kFruits) return;
    if (eng::GameObject* shown = fruitNamed(counter)) setImage(*shown, false);
    if (SoundManager* pool = SoundManager::instance.get()) pool->PlayCertainClip(yumble);
    if (eng::ParticleSystem* burst = particles.get())
        burst->play(worldCentre(fruit), kFruitColors[counter - 1]);
}

void LoadingPanel::DisableFruits() {
    for (int32_t step = 1; step <= kFruits; ++step)
        if (eng::GameObject* fruit = fruitNamed(step)) fruit->setActive(false);
}

eng::GameObject* LoadingPanel::fruitNamed(int32_t step) const {
    switch (step) {
        case 1:
            return apple.get();
        case 2:
            return watermelon.get();
        case 3:
            return banana.get();
        case 4:
            return mango.get();
        default:
            return nullptr;
    }
}

void LoadingPanel::setDots(const char* dots) {
    for (const auto* label : {&arDots, &enDots})
        if (eng::TextLabel* l = label->get()) l->setText(dots);
}

// Only the horizontal place changes; each fruit keeps the height of its layout.
void LoadingPanel::popUp(eng::GameObject& fruit, float x) {
    setImage(fruit, true);
    fruit.layout().anchoredPosition.x = x;
    fruit.setActive(true);
}

}  // namespace game
