// HTTP and HTTPS on libcurl's multi interface, on a worker thread of its own: no frame waits on it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/platform/http/http_client.h"
#include "engine/platform/http/pending_callbacks.h"

typedef void CURLM;

namespace eng {

// HTTP on libcurl's multi interface, driven by a worker thread of its own: the frame thread
// only hands requests over and, in poll(), takes the finished answers, so neither a server
// that hangs nor an answer of many megabytes costs a frame anything. Answers larger than
// the request's `maxAnswerBytes` fail. Redirects are not followed and only http and https are
// spoken; requests to this machine never go through a proxy. HTTPS servers are verified against
// the system's certificate authorities, or only those in `caFile` (PEM) when one is given.
class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(std::string caFile = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestId send(HttpRequest request, HttpCallback done) override;
    HttpRequestId post(std::function<void()> task) override;
    void cancel(HttpRequestId id) override;
    void poll() override;
    size_t inFlight() const override { return waiting_.size() + pending_.size(); }

    // Blocks up to `maxSeconds` until a request has something to do: for tools and tests that
    // wait for answers, never for a frame.
    void waitForActivity(double maxSeconds);

  private:
    struct Transfer;

    void failLater(HttpRequestId id, HttpCallback done, std::string error);
    void run();
    void collectFinished(std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>>& transfers);

    const std::string caFile_;
    CURLM* multi_ = nullptr;
    // the frame thread's: requests sent and not answered yet, and answers due at the next poll
    std::unordered_map<HttpRequestId, HttpCallback> waiting_;
    PendingCallbacks pending_;
    // between the two threads
    std::mutex mutex_;
    std::condition_variable activity_;
    std::vector<std::unique_ptr<Transfer>> toStart_;
    std::vector<HttpRequestId> toCancel_;
    std::vector<std::pair<HttpRequestId, HttpResponse>> finished_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace eng
