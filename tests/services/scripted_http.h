// An HTTP client whose answers a test gives one by one, and a recorder of callbacks.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/http/http_client.h"
#include "engine/platform/http/pending_callbacks.h"

namespace svc::testing {

// An HTTP client whose answers the test gives: requests wait, in order, until the test
// answers one; answers reach their callbacks at the next poll, as from a real client.
class ScriptedHttp final : public eng::HttpClient {
  public:
    struct Waiting {
        eng::HttpRequestId id;
        eng::HttpRequest request;
        eng::HttpCallback done;
    };

    eng::HttpRequestId send(eng::HttpRequest request, eng::HttpCallback done) override {
        const eng::HttpRequestId id = pending_.newId();
        waiting_.push_back({id, std::move(request), std::move(done)});
        return id;
    }
    eng::HttpRequestId post(std::function<void()> task) override {
        const eng::HttpRequestId id = pending_.newId();
        pending_.push(id, std::move(task));
        return id;
    }
    void cancel(eng::HttpRequestId id) override {
        std::erase_if(waiting_, [id](const Waiting& w) { return w.id == id; });
        pending_.remove(id);
    }
    void poll() override { pending_.runReady(); }
    size_t inFlight() const override { return waiting_.size() + pending_.size(); }

    size_t waiting() const { return waiting_.size(); }
    // The oldest request not answered yet.
    const eng::HttpRequest& next() const {
        if (waiting_.empty()) throw std::logic_error("no request waits");
        return waiting_.front().request;
    }
    // Answers the oldest request, then polls.
    void answer(long status, std::string body) {
        eng::HttpResponse r;
        r.transportOk = true;
        r.status = status;
        r.body = std::move(body);
        reply(std::move(r));
    }
    void failTransport(std::string error) {
        eng::HttpResponse r;
        r.error = std::move(error);
        reply(std::move(r));
    }

    // A reader of the answer gets a 2xx body in pieces of this many bytes, as from a network.
    static constexpr size_t kPieceBytes = 4093;

  private:
    void reply(eng::HttpResponse response) {
        Waiting w = std::move(waiting_.front());
        waiting_.pop_front();
        if (w.request.stream && response.succeeded()) {
            const std::string_view body = response.body;
            for (size_t at = 0; at < body.size(); at += kPieceBytes) {
                if (w.request.stream(body.substr(at, kPieceBytes))) continue;
                response.transportOk = false;
                response.error = "the answer was refused by its reader";
                break;
            }
            response.body.clear();
        }
        pending_.push(
            w.id, [done = std::move(w.done), response = std::move(response)] { done(response); });
        poll();
    }

    std::deque<Waiting> waiting_;
    eng::PendingCallbacks pending_;
};

// Keeps the last result a callback was given and how many times it was called.
template <class T>
struct Seen {
    int calls = 0;
    Result<T> last;
    Callback<T> callback() {
        return [this](const Result<T>& r) {
            ++calls;
            last = r;
        };
    }
};

}  // namespace svc::testing
