// The interface of things drawn in a colour that animations may change.
#pragma once

#include "engine/core/math.h"

namespace eng {

// Something drawn in a colour that animations may change: sprites, UI images and labels.
// Animators tint the first component of this kind on the object they animate.
class Tintable {
public:
    virtual ~Tintable() = default;
    virtual Color color() const = 0;
    virtual void setColor(Color c) = 0;
};

}  // namespace eng
