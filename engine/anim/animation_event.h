// Events that a clip fires into a handler of one of the animated object's components.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

#include "engine/core/object.h"

namespace eng {

// A call, at a moment of a clip, to a handler of one of the animated object's components. The
// component is looked up when the event fires, so the clip can be shared by many objects.
struct AnimationEvent {
    std::string name;          // what the script driver and warnings call it
    std::string handlerClass;  // the component class that holds the handler
    bool takesInt = false;
    int argument = 0;
    // Calls the handler on the object's component of that class; false when it has none.
    std::function<bool(GameObject&, int)> call;

    template <class T, class R>
    static AnimationEvent of(R (T::*handler)(), std::string name) {
        return {std::move(name), className(typeid(T)), false, 0, [handler](GameObject& o, int) {
                    return invoke<T>(o, [&](T& c) { (c.*handler)(); });
                }};
    }
    template <class T, class R>
    static AnimationEvent of(R (T::*handler)(int), int argument, std::string name) {
        return {std::move(name), className(typeid(T)), true, argument,
                [handler](GameObject& o, int a) {
                    return invoke<T>(o, [&](T& c) { (c.*handler)(a); });
                }};
    }

    // The readable (demangled) name of a class.
    static std::string className(const std::type_info& type);

private:
    template <class T, class F>
    static bool invoke(GameObject& o, F&& f) {
        T* c = o.getComponent<T>();
        if (c) f(*c);
        return c != nullptr;
    }
};

}  // namespace eng
