// Waiting callbacks pushed, removed on cancel and run at the next poll.
#include "engine/platform/http/pending_callbacks.h"

#include <utility>

namespace eng {

void PendingCallbacks::push(HttpRequestId id, std::function<void()> callback) {
    callbacks_.emplace(id, std::move(callback));
    order_.push_back(id);
}

bool PendingCallbacks::remove(HttpRequestId id) {
    return callbacks_.erase(id) > 0;  // its place in the order is skipped when it comes up
}

void PendingCallbacks::runReady() {
    if (order_.empty()) return;
    std::vector<HttpRequestId> ready;
    ready.swap(order_);
    for (HttpRequestId id : ready) {
        const auto it = callbacks_.find(id);
        if (it == callbacks_.end()) continue;
        std::function<void()> callback = std::move(it->second);
        callbacks_.erase(it);
        callback();
    }
}

}  // namespace eng
