// Widget listeners that call a handler on a component of the target, warning if it is missing.
#pragma once

#include <functional>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace eng {

// Logs that a widget event found no handler to call.
void warnMissingHandler(const GameObject* target, const std::type_info& component);

// A widget listener that calls `handler` on the component of class C that `target` has when
// the event fires, so screens can wire buttons before their handlers exist. When the object
// is gone or has no such component, the event logs a warning instead.
//
//   button->onClick.add(bind(*panel, &ShopScreen::OnBuy));
template <class C, class... Args>
std::function<void(Args...)> bind(GameObject& target, void (C::*handler)(Args...)) {
    return [ref = Ref<GameObject>(&target), handler](Args... args) {
        C* c = ref ? ref->getComponent<C>() : nullptr;
        if (!c) return warnMissingHandler(ref.get(), typeid(C));
        (c->*handler)(std::forward<Args>(args)...);
    };
}

}  // namespace eng
