// The game's sounds as recipes that the audio system synthesizes at start-up.
#pragma once

#include <vector>

#include "engine/platform/audio/clip_recipe.h"

namespace content {

// Every sound of the game, made from notes at start-up.
std::vector<eng::ClipRecipe> soundRecipes();

}  // namespace content
