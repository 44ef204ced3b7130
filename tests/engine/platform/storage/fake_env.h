// A made-up environment for code that reads environment variables.
#pragma once

#include <map>
#include <string>

#include "engine/platform/storage/env_lookup.h"

namespace eng::testing {

// A made-up environment; the map must outlive the lookup.
inline EnvLookup lookupIn(const std::map<std::string, std::string>& variables) {
    return [&variables](const char* name) -> const char* {
        const auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    };
}

}  // namespace eng::testing
