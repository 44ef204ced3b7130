// The scene registry: every screen's builder under its build index and name.
#include "content/scenes/scenes.h"

#include "content/prefabs/managers.h"
#include "content/scenes/demo_scene.h"
#include "content/scenes/game_scene.h"
#include "content/scenes/screens.h"
#include "game/screens/screen_table.h"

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
    namespace screens = game::screens;
    const auto add = [&registry](const game::ScreenEntry& screen, eng::SceneBuilder build) {
        registry.add(screen.index, screen.name, std::move(build));
    };
    add(screens::kFirst, entry(buildFirstScreen));
    add(screens::kTitle, entry(buildTitleScreen));
    add(screens::kModeSelection, entry(buildModeSelection));
    add(screens::kDifficulty, entry(buildDifficultyScreen));
    add(screens::kVivureVorira,
        [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivureVorira); });
    add(screens::kVivarIzozi,
        [](eng::Scene& s) { buildGameScene(s, game::LevelMode::VivarIzozi); });
    add(screens::kPause, buildPauseScreen);
    add(screens::kSettings, entry(buildSettingsScreen));
    add(screens::kLeaderboard, entry(buildLeaderboardScreen));
    add(screens::kTutorial, buildTutorialScreen);
    add(screens::kAgreement, buildAgreementScreen);
    add(screens::kShop, entry(buildShopScreen));
    add(screens::kAppleSignIn, entry(buildAppleSignInScreen));
    add(screens::kDemo, entry(buildDemoScene));
}

}  // namespace content
