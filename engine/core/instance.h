// The single-instance rule: the first live component of its kind stays, later ones go.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {

// The single-instance rule: a component becomes the instance when it is created unless a live
// one exists, in which case it destroys its own object. Returns whether `self` is the instance.
template <class T>
bool claimInstance(Ref<T>& instance, T* self) {
    if (instance && instance.get() != self) {
        self->gameObject().destroy();
        return false;
    }
    instance = self;
    return true;
}

}  // namespace eng
