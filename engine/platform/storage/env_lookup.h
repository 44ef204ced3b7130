// Environment lookups as a function, so tests can hand code a made-up environment.
#pragma once

#include <functional>

namespace eng {

// Reads one environment variable (nullptr when unset), like getenv. Code that depends on the
// environment takes one of these so tests can hand it a made-up environment.
using EnvLookup = std::function<const char*(const char* name)>;

// The process's own environment.
const char* processEnvironment(const char* name);

}  // namespace eng
