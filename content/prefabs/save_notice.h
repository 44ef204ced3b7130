// The notice on the managers' canvas that tells the player about the save.
#pragma once

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace content {

// A card near the top of the screen that says, in the current language, that saving failed
// (and is tried again), that a broken save was reset, or that the save landed after all; it
// shows for a few seconds, paused or not, above everything the managers' canvas holds.
void saveNotice(eng::Scene& scene, eng::GameObject* canvas);

}  // namespace content
