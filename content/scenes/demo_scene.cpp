#include "content/scenes/demo_scene.h"

#include "engine/core/engine.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"

namespace content {

namespace {

constexpr float kLaneX[] = {-3.0f, 0.0f, 3.0f};
constexpr float kTop = 10.5f, kGroundY = -8.6f;

// Sends a fruit back above the screen in a random lane once it has been eaten or missed.
struct DemoFruit : eng::Component {
    void respawn() {
        auto& r = engine().random();
        gameObject().setWorldPosition({kLaneX[r.range(0, 2)], kTop + r.range(0.f, 3.f)});
        if (auto* rb = gameObject().getComponent<eng::Rigidbody>()) rb->setVelocity({0, 0});
    }
    void update() override {
        if (gameObject().worldPosition().y < kGroundY - 2) respawn();
    }
};

// Hops from lane to lane and eats what falls on it.
struct DemoEater : eng::Component {
    int lane = 1;
    int eaten = 0;
    void start() override { StartCoroutine(hop()); }
    eng::Routine hop() {
        for (;;) {
            co_await eng::waitSeconds(0.8);
            lane = engine().random().range(0, 2);
            transform().localPosition.x = kLaneX[lane];
        }
    }
    void onTriggerEnter(eng::Collider& other) override {
        if (other.tag() != "Fruit") return;
        ++eaten;
        if (auto* sound = gameObject().getComponent<eng::AudioSource>()) sound->Play();
        if (auto* fruit = other.gameObject().getComponent<DemoFruit>()) fruit->respawn();
    }
};

eng::SpriteRenderer* sprite(eng::GameObject* o, const char* name, eng::Vec2 size, int order) {
    auto* r = o->addComponent<eng::SpriteRenderer>();
    r->sprite = name;
    r->size = size;
    r->order = order;
    return r;
}

}  // namespace

void buildDemoScene(eng::Scene& scene) {
    eng::GameObject* world = scene.create("World");

    eng::GameObject* ground = scene.create("ground", world);
    ground->transform().localPosition = {0, kGroundY - 0.6f};
    sprite(ground, "ground", {10.8f, 1.2f}, 0);

    eng::GameObject* eater = scene.create("yumbler", world);
    eater->setTag("Player");
    eater->transform().localPosition = {0, kGroundY + 0.8f};
    sprite(eater, "yumbler", {1.8f, 1.6f}, 2);
    eater->addComponent<eng::Rigidbody>()->type = eng::BodyType::Kinematic;
    auto* mouth = eater->addComponent<eng::Collider>();
    mouth->shape = eng::ColliderShape::Box;
    mouth->size = {1.6f, 1.2f};
    auto* sound = eater->addComponent<eng::AudioSource>();
    if (auto* audio = eng::AudioSystem::of(scene.engine())) sound->clip = audio->clip("eat");
    eater->addComponent<DemoEater>();

    const char* kinds[] = {"fruit_red", "fruit_yellow", "obstacle_rock"};
    for (int i = 0; i < 6; ++i) {
        eng::GameObject* fruit = scene.create("fruit" + std::to_string(i), world);
        fruit->setTag(i % 3 == 2 ? "Obstacle" : "Fruit");
        fruit->transform().localPosition = {kLaneX[i % 3], kTop + float(i) * 2.5f};
        fruit->transform().localRotation = float(i) * 25.f;
        sprite(fruit, kinds[i % 3], {1.2f, 1.2f}, 1);
        fruit->addComponent<eng::Rigidbody>()->gravityScale = 0.12f + 0.03f * float(i % 3);
        fruit->addComponent<eng::Collider>()->radius = 0.5f;
        fruit->addComponent<DemoFruit>();
    }
}

}  // namespace content
