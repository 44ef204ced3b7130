// The engine's showcase: fruit falling in three lanes onto a character.
#include "content/scenes/demo_scene.h"

#include "engine/core/engine.h"
#include "content/prefabs/parts.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/input/input.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "engine/ui/text_label.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"

namespace content {

namespace {

constexpr float kLaneX[] = {-3.0f, 0.0f, 3.0f};
// Fruit starts from kTop, and kGroundY is the top edge of the ground strip. The ground, the eater
// and the test for a missed fruit are all placed by offsets from these two, so they move together
// when a value changes.
constexpr float kTop = 10.5f, kGroundY = -8.6f;

// Sends a fruit back above the screen in a random lane once it has been eaten or missed.
struct DemoFruit : eng::Component {
    void respawn() {
        // The result indexes kLaneX directly, so the bounds have to match its three entries.
        auto& r = engine().random();
        gameObject().setWorldPosition({kLaneX[r.range(0, 2)], kTop + r.range(0.f, 3.f)});
        // Without this reset the fruit would keep the speed of its last fall and come down faster
        // on each round.
        if (auto* rb = gameObject().getComponent<eng::Rigidbody>()) rb->setVelocity({0, 0});
    }
    void update() override {
        // The limit is -10.6, two units under the ground line, so a missed fruit sinks past the
        // ground before it is moved back up.
        if (gameObject().worldPosition().y < kGroundY - 2) respawn();
    }
};

// Eats what falls on it. Left and right (keys, pad or stick) change lanes; left alone for a
// while it hops by itself, so the demo plays on its own too.
struct DemoEater : eng::Component {
    int lane = 1;
    int eaten = 0;
    // Seconds since the last lane change made by hand. A hop made by the demo leaves it alone, so
    // once the demo takes over it goes on hopping until a key or the stick is used.
    double idle = 0;
    float lastAxis = 0;
    eng::Ref<eng::TextLabel> enScore, arScore;

    void start() override { StartCoroutine(hop()); }
    eng::Routine hop() {
        for (;;) {
            co_await eng::waitSeconds(0.8);
            // The check comes once every 0.8 seconds, so with no input the first hop falls at
            // about 3.2 seconds, the first check after idle passes 3. The random lane can be the
            // current one, and then nothing moves.
            if (idle > 3) moveTo(engine().random().range(0, 2));
        }
    }
    void moveTo(int l) {
        // Clamping makes a push at the edge harmless: from lane 0 a step left asks for -1 and
        // stays at 0.
        lane = l < 0 ? 0 : l > 2 ? 2 : l;
        transform().localPosition.x = kLaneX[lane];
    }
    void update() override {
        idle += engine().time().deltaTime();
        const eng::Input* input = eng::Input::of(engine());
        // With no input system the axis reads as zero, which counts as no push, and the demo plays
        // by itself.
        const float axis = input ? input->getAxis("Horizontal") : 0;
        // one lane per push of the stick or key, not one per frame
        if (axis <= -0.5f && lastAxis > -0.5f) moveTo(lane - 1), idle = 0;
        if (axis >= 0.5f && lastAxis < 0.5f) moveTo(lane + 1), idle = 0;
        lastAxis = axis;
    }
    void onTriggerEnter(eng::Collider& other) override {
        // Rocks carry the tag "Obstacle", so they pass through here and are sent back up by their
        // own update once they are below the ground.
        if (other.tag() != "Fruit") return;
        ++eaten;
        if (auto* sound = gameObject().getComponent<eng::AudioSource>()) sound->Play();
        // The burst has to come before the respawn below, since it takes its place from the fruit
        // and the respawn moves that fruit above the screen.
        if (auto* burst = gameObject().getComponent<eng::ParticleSystem>())
            burst->play(other.gameObject().worldPosition(), {1, 0.85f, 0.2f, 1});
        if (auto* fruit = other.gameObject().getComponent<DemoFruit>()) fruit->respawn();
        if (enScore) enScore->setText("Fruits: " + std::to_string(eaten));
        if (arScore) arScore->setText("الفواكه: " + std::to_string(eaten));
    }
};

// The demo's button: a click sound from its own source.
struct DemoSoundButton : eng::Component {
    int presses = 0;
    void PlayClick() {
        ++presses;
        if (auto* sound = gameObject().getComponent<eng::AudioSource>()) sound->Play();
    }
};

// The title panel drops in, bounces and, as it settles, says so in both languages.
struct DemoPanel : eng::Component {
    int landings = 0;
    void Landed(int bounces) {
        landings += bounces;
        for (const char* name : {"enTitle", "arTitle"})
            if (auto* o = gameObject().findChild(name)) o->getComponent<eng::TextLabel>()->setColor({0.6f, 0.2f, 0.05f, 1});
    }
};

// The drop overshoots and settles: y goes from 1300 down to 640, up to 740, down to 690 and rests
// at 700. The last key equals the position the panel is created with, so the layout is the same
// after the clip as without it. The names in Landed are those of the two title labels under the
// panel.
eng::AnimationClip panelDrop() {
    eng::AnimationClip clip(1.2, false);
    clip.track()
        .anchoredPosition(0.0, {0, 1300})
        .anchoredPosition(0.6, {0, 640})
        .anchoredPosition(0.8, {0, 740})
        .anchoredPosition(1.0, {0, 690})
        .anchoredPosition(1.2, {0, 700})
        .alpha(0.0, 0)
        .alpha(0.4, 1);
    clip.addEvent(1.2, &DemoPanel::Landed, 2, "Landed");
    return clip;
}


}  // namespace

void buildDemoScene(eng::Scene& scene) {
    eng::GameObject* world = scene.create("World");

    eng::GameObject* ground = scene.create("ground", world);
    // The strip is 1.2 high and centred 0.6 below kGroundY, which puts its top edge at -8.6. The
    // eater, 1.6 high and centred 0.8 above the line, stands exactly on it.
    ground->transform().localPosition = {0, kGroundY - 0.6f};
    sprite(ground, "ground", {10.8f, 1.2f}, 0);

    eng::GameObject* eater = scene.create("yumbler", world);
    eater->setTag("Player");
    eater->transform().localPosition = {0, kGroundY + 0.8f};
    sprite(eater, "yumbler", {1.8f, 1.6f}, 2);
    // A kinematic body is moved by moveTo and not by gravity, so the eater stays at its height
    // while still touching fruit.
    eater->addComponent<eng::Rigidbody>()->type = eng::BodyType::Kinematic;
    auto* mouth = eater->addComponent<eng::Collider>();
    mouth->shape = eng::ColliderShape::Box;
    mouth->size = {1.6f, 1.2f};
    auto* sound = eater->addComponent<eng::AudioSource>();
    if (auto* audio = eng::AudioSystem::of(scene.engine())) sound->clip = audio->clip("eat");
    auto* eating = eater->addComponent<DemoEater>();
    auto* burst = eater->addComponent<eng::ParticleSystem>();
    burst->count = 14;
    eater->addComponent<eng::ParticleRenderer>();

    const char* kinds[] = {"fruit_red", "fruit_yellow", "obstacle_rock"};
    for (int i = 0; i < 6; ++i) {
        eng::GameObject* fruit = scene.create("fruit" + std::to_string(i), world);
        fruit->setTag(i % 3 == 2 ? "Obstacle" : "Fruit");
        // Each fruit starts 2.5 higher than the one before, from 10.5 up to 23, so they arrive one
        // after another. The remainder of i picks lane, picture, tag and fall speed together: 2
        // and 5 are the rocks, in the right lane until their first respawn.
        fruit->transform().localPosition = {kLaneX[i % 3], kTop + float(i) * 2.5f};
        fruit->transform().localRotation = float(i) * 25.f;
        sprite(fruit, kinds[i % 3], {1.2f, 1.2f}, 1);
        fruit->addComponent<eng::Rigidbody>()->gravityScale = 0.12f + 0.03f * float(i % 3);
        fruit->addComponent<eng::Collider>()->radius = 0.5f;
        fruit->addComponent<DemoFruit>();
    }

    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    eng::GameObject* panel = widget(scene, "panel", canvas, {0, 700}, {900, 360});
    panel->addComponent<eng::Image>()->sprite = "panel";
    panel->addComponent<DemoPanel>();
    panel->addComponent<eng::Animator>()->addState("drop", panelDrop());
    label(scene, "enTitle", panel, {0, 110}, {820, 90}, "Catch the fruit!", 64,
          eng::TextAlignment::Center);
    label(scene, "arTitle", panel, {0, 20}, {820, 90}, "التقط الفاكهة!", 64,
          eng::TextAlignment::Center);
    eating->enScore = label(scene, "enScore", panel, {-200, -100}, {380, 70}, "Fruits: 0", 44,
                            eng::TextAlignment::Left);
    eating->arScore = label(scene, "arScore", panel, {200, -100}, {380, 70}, "الفواكه: 0", 44,
                            eng::TextAlignment::Right);

    eng::GameObject* soundBtn = widget(scene, "soundBtn", canvas, {0, 380}, {520, 140});
    soundBtn->addComponent<eng::Image>()->sprite = "button";
    auto* button = soundBtn->addComponent<eng::Button>();
    // The bind names the object and the method, as the component itself is only added on the next
    // line.
    button->onClick.add(eng::bind(*soundBtn, &DemoSoundButton::PlayClick));
    soundBtn->addComponent<DemoSoundButton>();
    auto* click = soundBtn->addComponent<eng::AudioSource>();
    if (auto* audio = eng::AudioSystem::of(scene.engine())) click->clip = audio->clip("click");
    label(scene, "caption", soundBtn, {0, 0}, {500, 120}, "Play a sound", 52,
          eng::TextAlignment::Center, {1, 1, 1, 1});

    eng::GameObject* events = scene.create("EventSystem");
    events->addComponent<eng::EventSystem>();
    events->addComponent<eng::InputModule>();
}

}  // namespace content
