// The new-record effect: a gold burst with its sound.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/audio/sound.h"

namespace eng {
class ParticleSystem;
}

namespace game {

// The new-record effect: a gold burst with its sound. The new-record banner calls
// `PlayParticles` from its animation or a widget.
class RecordParticles : public eng::Component {
public:
    eng::Ref<eng::ParticleSystem> particleObj;
    Sound newRecordSound;

    void PlayParticles();
};

}  // namespace game
