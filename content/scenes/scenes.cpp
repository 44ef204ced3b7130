#include "content/scenes/scenes.h"

#include "content/prefabs/managers.h"
#include "content/scenes/demo_scene.h"
#include "content/scenes/game_scene.h"

namespace content {

void registerScenes(eng::SceneRegistry& registry) {
    registry.add(0, "Demo", [](eng::Scene& s) {
        buildManagers(s);
        buildDemoScene(s);
    });
    registry.add(4, "Zureza Zozezi", [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivureVorira); });
    registry.add(5, "Dodoz Udozi", [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivarIzozi); });
}

}  // namespace content
