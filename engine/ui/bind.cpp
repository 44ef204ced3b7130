// The warning for a widget event that found no handler, with the component's readable name.
#include "engine/ui/bind.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace eng {

namespace {

std::string readable(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : type.name();
}

}  // namespace

void warnMissingHandler(const GameObject* target, const std::type_info& component) {
    // Appended piece by piece: GCC 12 at -O3 warns (falsely) about "literal" + std::string.
    std::string message = "UI event: no ";
    message += readable(component);
    message += " on ";
    if (target) {
        message += '"';
        message += target->path();
        message += '"';
    } else {
        message += "a destroyed object";
    }
    message += " to handle it";
    Log::warning(message);
}

}  // namespace eng
