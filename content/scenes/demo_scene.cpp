#include "content/scenes/demo_scene.h"

#include "engine/core/object.h"

namespace content {

void buildDemoScene(eng::Scene& scene) {
    eng::GameObject* world = scene.create("World");
    for (int lane = 0; lane < 3; ++lane) {
        eng::GameObject* fruit = scene.create("fruit" + std::to_string(lane), world);
        fruit->setTag("Fruit");
        fruit->transform().localPosition = {float(lane - 1) * 3.f, 8.f};
    }
}

}  // namespace content
