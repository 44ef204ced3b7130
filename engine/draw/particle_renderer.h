// The component that draws its object's particles as soft round dots above the sprites.
#pragma once

#include "engine/core/component.h"

namespace eng {

// Draws the live particles of the ParticleSystem on its object as soft round dots, above the
// world's sprites.
class ParticleRenderer : public Component {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace eng
