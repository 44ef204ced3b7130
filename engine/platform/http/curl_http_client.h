#pragma once

#include <memory>
#include <unordered_map>

#include "engine/platform/http/http_client.h"
#include "engine/platform/http/pending_callbacks.h"

typedef void CURLM;

namespace eng {

// HTTP on libcurl's multi interface. poll() lets curl do what it can without waiting (no
// select, no poll with a timeout), so a server that hangs costs a frame nothing, and takes in
// at most about a megabyte, so a large answer is spread over frames; answers larger
// than 256 MiB fail. Redirects are not followed and only http and https are spoken; requests
// to this machine never go through a proxy.
class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestId send(HttpRequest request, HttpCallback done) override;
    HttpRequestId post(std::function<void()> task) override;
    void cancel(HttpRequestId id) override;
    void poll() override;
    size_t inFlight() const override { return transfers_.size() + pending_.size(); }

    // Blocks up to `maxSeconds` until a request has something to do: for tools and tests that
    // wait for answers, never for a frame.
    void waitForActivity(double maxSeconds);

  private:
    struct Transfer;

    void failLater(HttpRequestId id, HttpCallback done, std::string error);
    void collectFinished();

    CURLM* multi_ = nullptr;
    size_t intake_ = 0;  // bytes the current poll may still take in
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
    PendingCallbacks pending_;
};

}  // namespace eng
