// References to objects and components that read as empty once their target is destroyed.
#pragma once

#include "engine/core/handle.h"

namespace eng {

// A reference to an object or component that reads as empty once its target is destroyed
// (or its scene unloaded), so it can be held anywhere, statics included, and never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : target_(target) {  // NOLINT: implicit, like a pointer
        if (target) handle_ = target->handle();
    }

    T* get() const { return HandleTable::get(handle_) ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* target_ = nullptr;
    Handle handle_;
};

}  // namespace eng
