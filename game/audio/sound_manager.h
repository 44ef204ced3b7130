// The pool of audio sources that every game sound plays on.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/audio/sound.h"

namespace eng {
class AudioSource;
}

namespace game {

// The pool of audio sources that every game sound plays on. A sound starts at once on the
// first source that is free or is dropped: nothing is queued, stopped or faded, and playing
// allocates nothing.
class SoundManager : public eng::Component {
  public:
    std::vector<eng::Ref<eng::AudioSource>> sources;

    static inline eng::Ref<SoundManager> instance;
    // The player's sound switch, answered by the central state once it has woken; no answer
    // while there is no central state.
    static inline std::optional<bool> (*soundSetting)() = nullptr;

    void awake() override;

    // Plays the record as it stands (a caller may have changed its pitch or volume just before),
    // unless the player has switched sound off.
    void PlayCertainClip(const Sound& sound);

  private:
    eng::AudioSource* firstFreeSource() const;
    bool soundAllowed();
    bool warnedNoSettings_ = false;
};

}  // namespace game
