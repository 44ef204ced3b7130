#include "content/scenes/scenes.h"

#include "content/prefabs/managers.h"
#include "content/scenes/demo_scene.h"
#include "content/scenes/game_scene.h"
#include "content/scenes/menus.h"
#include "content/scenes/screens.h"

namespace content {

namespace {

// A screen the program may start in, or that replaces everything: it holds the managers'
// root, whose second copy removes itself when the first already lives.
eng::SceneBuilder entry(void (*build)(eng::Scene&)) {
    return [build](eng::Scene& s) {
        buildManagers(s);
        build(s);
    };
}

}  // namespace

void registerScenes(eng::SceneRegistry& registry) {
    registry.add(0, "First", entry(buildFirstScreen));
    registry.add(1, "Title", entry(buildTitleScreen));
    registry.add(2, "Mode Selection", entry(buildModeSelection));
    registry.add(3, "Difficulty", entry(buildDifficultyScreen));
    registry.add(4, "Zureza Zozezi", [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivureVorira); });
    registry.add(5, "Dodoz Udozi", [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivarIzozi); });
    registry.add(6, "Pause", buildPauseScreen);
    registry.add(7, "Settings", entry(buildSettingsScreen));
    registry.add(8, "Leaderboard", entry(buildLeaderboardScreen));
    registry.add(9, "Tutorial", buildTutorialScreen);
    registry.add(10, "Sign-in Agreement", buildAgreementScreen);
    registry.add(11, "Shop", entry(buildShopScreen));
    registry.add(12, "Apple Sign-in", entry(buildAppleSignInScreen));
    // the engine's showcase, outside the game's screens
    registry.add(20, "Demo", entry(buildDemoScene));
}

}  // namespace content
