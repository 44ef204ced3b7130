// The engine's showcase scene.
#pragma once

#include "engine/core/scene.h"

namespace content {

// The engine's showcase until the game's own screens exist.
void buildDemoScene(eng::Scene& scene);

}  // namespace content
