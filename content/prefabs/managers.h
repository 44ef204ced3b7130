// The managers' root that every entry screen holds.
#pragma once

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace content {

// The managers' root that every entry screen holds: the central state with its shared widgets
// (coin counter, saving indicator, loading overlay, input blocker, parental gate, save
// notice), the named sounds and the pool of audio sources. A second copy in a later screen
// removes itself.
eng::GameObject* buildManagers(eng::Scene& scene);

}  // namespace content
