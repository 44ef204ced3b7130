// Showing or hiding an object that may be missing, or the object of a component.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {

// Shows or hides an object that may be missing (an authored reference left empty, or one whose
// object is gone), or the object of a component.
inline void show(GameObject* object, bool on) {
    if (object) object->setActive(on);
}

template <class T>
void show(const Ref<T>& target, bool on) {
    if constexpr (std::is_same_v<T, GameObject>)
        show(target.get(), on);
    else if (T* c = target.get())
        c->gameObject().setActive(on);
}

}  // namespace eng
