// The readable names of the component classes that animation events call into.
#include "engine/anim/animation_event.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace eng {

std::string AnimationEvent::className(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? readable.get() : type.name();
}

}  // namespace eng
