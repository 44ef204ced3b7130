// A sound record: a named clip with its pitch and volume.
#pragma once

#include <string>

namespace eng {
class Clip;
}

namespace game {

// A named clip with its pitch and volume, owned by the component whose field holds it and
// played through the pool of audio sources. Callers may change pitch and volume in place.
struct Sound {
    std::string _name;
    const eng::Clip* clip = nullptr;
    float pitch = 1;
    float volume = 1;
};

}  // namespace game
