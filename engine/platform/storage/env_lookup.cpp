// The lookup into the process's own environment.
#include "engine/platform/storage/env_lookup.h"

#include <cstdlib>

namespace eng {

const char* processEnvironment(const char* name) {
    return std::getenv(name);
}

}  // namespace eng
