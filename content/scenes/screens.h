// The builders of the screens around the games, one file each, by build index.
#pragma once

#include "engine/core/scene.h"

namespace content {

void buildFirstScreen(eng::Scene& scene);        // 0: hands over to the title
void buildTitleScreen(eng::Scene& scene);        // 1
void buildModeSelection(eng::Scene& scene);      // 2
void buildDifficultyScreen(eng::Scene& scene);   // 3: one difficulty at a time, then Dodoz Udozi
void buildPauseScreen(eng::Scene& scene);        // 6: added over a game
void buildSettingsScreen(eng::Scene& scene);     // 7
void buildLeaderboardScreen(eng::Scene& scene);  // 8
void buildTutorialScreen(eng::Scene& scene);     // 9: added over a game screen
void buildAgreementScreen(eng::Scene& scene);    // 10: added over a screen
void buildShopScreen(eng::Scene& scene);         // 11
void buildAppleSignInScreen(eng::Scene& scene);  // 12

}  // namespace content
