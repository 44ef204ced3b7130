#pragma once

#include "engine/core/scene.h"

namespace content {

void buildDifficultyScreen(eng::Scene& scene);  // 3: one difficulty at a time, then Dodoz Udozi
void buildTutorialScreen(eng::Scene& scene);    // 9: added over a game screen

}  // namespace content
