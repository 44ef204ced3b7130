// The shared state of an operation that finishes over later frames, which routines can wait for.
#pragma once

#include <memory>
#include <string>

namespace eng {

// The shared state of an operation that completes over later frames: a background scene
// load, an HTTP request, a service call. Routines can wait for it.
struct AsyncState {
    bool done = false;
    bool ok = true;
    std::string error;
    void finish(bool success = true, std::string message = {}) {
        done = true;
        ok = success;
        error = std::move(message);
    }
};

using Async = std::shared_ptr<AsyncState>;

inline Async makeAsync() { return std::make_shared<AsyncState>(); }

}  // namespace eng
