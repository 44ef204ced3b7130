#include "content/scenes/scenes.h"

#include "content/scenes/demo_scene.h"

namespace content {

void registerScenes(eng::SceneRegistry& registry) { registry.add(0, "Demo", buildDemoScene); }

}  // namespace content
