// Callbacks waiting for the next poll in the order they became ready, for every client.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/platform/http/http_client.h"

namespace eng {

// Callbacks waiting for the next poll, in the order they became ready. Shared by the HTTP
// clients so that every one of them answers on the same terms: later, in order, and never
// after a cancel.
class PendingCallbacks {
  public:
    HttpRequestId newId() { return ++lastId_; }

    void push(HttpRequestId id, std::function<void()> callback);
    // Drops a waiting callback; false when none waits under that id.
    bool remove(HttpRequestId id);
    // Runs the callbacks that were waiting when it was called; those pushed meanwhile wait for
    // the next call, and those removed meanwhile never run.
    void runReady();

    size_t size() const { return callbacks_.size(); }

  private:
    HttpRequestId lastId_ = 0;
    std::unordered_map<HttpRequestId, std::function<void()>> callbacks_;
    std::vector<HttpRequestId> order_;
};

}  // namespace eng
