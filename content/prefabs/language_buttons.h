// The settings screen's language part, built last by the settings screen.
#pragma once

#include <initializer_list>

#include "engine/core/scene.h"

namespace eng {
class GameObject;
}

namespace game {
class LanguageButton;
}

namespace content {

// The settings screen's language part: a caption, the English and Arabic buttons, two short
// messages and the way to the Apple sign-in, laid out below y = -60 of `canvas`. Call it last in
// the settings builder: it also marks the screen's network options (see below). The builder
// may add the objects that change sides with the language to the answer's `mirrored`.
game::LanguageButton* languageButtons(eng::Scene& scene, eng::GameObject* canvas);

// Marks the named objects of the scene (where they exist) as options of the network
// features: on the settings screen, while network features are not allowed, their labels and
// pictures turn grey and their buttons stop working. Each object's first label carries the
// options; every label, image and button below it is greyed.
void markNetworkOptions(eng::Scene& scene, std::initializer_list<const char*> names);

}  // namespace content
