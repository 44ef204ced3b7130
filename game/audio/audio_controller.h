// A table of named sounds played on the pool of sources.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/audio/sound.h"

namespace game {

// A table of named sounds ("Cash Register", "Item Clicked", ...) played on the sound pool.
class AudioController : public eng::Component {
public:
    std::vector<Sound> sounds;

    // Plays the first record of that name (exact, case-sensitive); an unknown name plays
    // nothing, quietly.
    void PlayClip(const std::string& sound);
};

}  // namespace game
