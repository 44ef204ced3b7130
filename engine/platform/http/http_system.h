// The system that polls the HTTP client at the start of every frame.
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/http/http_client.h"

namespace eng {

// Polls the HTTP client once at the start of every frame, so that answers reach the game on
// the main thread and a frame never waits on the network. Routines and components find the
// client through `engine.system<HttpSystem>()->client()`.
class HttpSystem final : public System {
  public:
    explicit HttpSystem(HttpClient& client) : client_(client) {}

    void beginFrame() override { client_.poll(); }
    HttpClient& client() { return client_; }

  private:
    HttpClient& client_;
};

}  // namespace eng
