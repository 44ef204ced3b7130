#pragma once

#include "engine/core/scene.h"

namespace content {

// The screens around the games, by build index.
void buildFirstScreen(eng::Scene& scene);      // 0: hands over to the title
void buildTitleScreen(eng::Scene& scene);      // 1
void buildModeSelection(eng::Scene& scene);    // 2
void buildPauseScreen(eng::Scene& scene);      // 6: added over a game
void buildSettingsScreen(eng::Scene& scene);   // 7
void buildLeaderboardScreen(eng::Scene& scene);  // 8
void buildAgreementScreen(eng::Scene& scene);  // 10: added over a screen
void buildShopScreen(eng::Scene& scene);       // 11
void buildAppleSignInScreen(eng::Scene& scene);  // 12

}  // namespace content
