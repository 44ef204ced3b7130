// The client of a machine without a network: every request fails with "offline".
#pragma once

#include "engine/platform/http/http_client.h"
#include "engine/platform/http/pending_callbacks.h"

namespace eng {

// The client of a machine without a network (`--offline`, headless tests): every request
// fails at the next poll with the transport error "offline".
class OfflineHttpClient final : public HttpClient {
  public:
    HttpRequestId send(HttpRequest request, HttpCallback done) override;
    HttpRequestId post(std::function<void()> task) override;
    void cancel(HttpRequestId id) override { pending_.remove(id); }
    void poll() override { pending_.runReady(); }
    size_t inFlight() const override { return pending_.size(); }

  private:
    PendingCallbacks pending_;
};

}  // namespace eng
