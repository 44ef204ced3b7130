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
    const std::string where = target ? "\"" + target->path() + "\"" : "a destroyed object";
    Log::warning("UI event: no " + readable(component) + " on " + where + " to handle it");
}

}  // namespace eng
