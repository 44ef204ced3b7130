// A test double of the JSON-tree database: a tree in memory, faults scripted, every call recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/database_client.h"
#include "tests/support/fake_deliveries.h"

namespace svc::testing {

// A JSON-tree database in memory, with the faults a network brings scripted by the test.
// Requests are answered in the next `poll(now)`; every call is recorded. `now` is the test's
// clock: a hanging upload fails once its timeout has passed on it, as a real one does.
class FakeDatabaseClient final : public DatabaseClient {
  public:
    // How a request ends instead of being served.
    struct Fault {
        enum class Kind { Error, Hang, Cancel } kind = Kind::Error;
        std::string message = "HTTP 500";
    };
    struct Call {
        std::string method;  // "GET", "SET" (a single-value write) or "PUT" (an upload)
        NodePath path;
        std::string body;   // PUT: the body as sent; SET: the value's JSON
        std::string token;  // what the request carried
        double timeout = 0;
    };

    nlohmann::json tree = nlohmann::json::object();
    std::string root;
    std::vector<Call> calls;
    // Whether a request with this token may do this; an empty rule allows everything.
    std::function<bool(const Call&)> allow;

    // The next request of that method ends with the fault (queued in order).
    void failNext(const std::string& method, Fault fault) {
        faults_[method].push_back(std::move(fault));
    }
    void failNext(const std::string& method) {
        failNext(method, Fault{Fault::Kind::Error, "HTTP 500"});
    }

    void setRoot(std::string rootUrl) override { root = std::move(rootUrl); }
    void readOnce(const NodePath& path, const std::string& idToken,
                  Callback<nlohmann::json> done) override {
        serve({"GET", path, {}, idToken, 0}, [this, path, done = std::move(done)](const Fault* f) {
            if (f)
                return done({f->kind == Fault::Kind::Cancel ? Outcome::Canceled : Outcome::Faulted,
                             f->message,
                             {}});
            const nlohmann::json* node = find(path);
            done(Result<nlohmann::json>::done(node ? *node : nlohmann::json()));
        });
    }

    void readScoresOnce(const NodePath& path, const std::string& idToken,
                        Callback<std::shared_ptr<wire::ScoreBoard>> done) override {
        readOnce(path, idToken, [done = std::move(done)](const Result<nlohmann::json>& r) {
            if (!r.completed()) return done({r.outcome, r.error, {}});
            done(Result<std::shared_ptr<wire::ScoreBoard>>::done(
                std::make_shared<wire::ScoreBoard>(wire::scoreBoardOf(r.value))));
        });
    }

    void setValue(const NodePath& path, const nlohmann::json& value, const std::string& idToken,
                  Callback<Nothing> done) override {
        serve({"SET", path, value.dump(), idToken, 0},
              [this, path, value, done = std::move(done)](const Fault* f) {
                  if (!f) write(path, value);
                  if (done)
                      done(f ? Result<Nothing>::fault(f->message) : Result<Nothing>::done({}));
              });
    }

    void put(const NodePath& path, const std::string& body, const std::string& idToken,
             double timeoutSeconds, Callback<Nothing> done) override {
        serve({"PUT", path, body, idToken, timeoutSeconds},
              [this, path, body, done = std::move(done)](const Fault* f) {
                  if (f) return done(Result<Nothing>::fault(f->message));
                  const auto value = nlohmann::json::parse(body, nullptr, false);
                  if (value.is_discarded()) return done(Result<Nothing>::fault("HTTP 400"));
                  write(path, value);
                  done(Result<Nothing>::done({}));
              });
    }

    size_t inFlight() const override { return deliveries_.size() + hung_.size(); }

    // Answers what is due: the requests sent since the last poll, and hanging uploads whose
    // timeout has passed.
    void poll(double now = 0) {
        now_ = now;
        for (auto it = hung_.begin(); it != hung_.end();) {
            if (it->deadline > 0 && now_ >= it->deadline) {
                static const Fault timeout{Fault::Kind::Error, "timed out"};
                auto answer = std::move(it->answer);
                it = hung_.erase(it);
                answer(&timeout);
            } else {
                ++it;
            }
        }
        deliveries_.poll();
    }

    // The node at the path, or null when absent.
    const nlohmann::json* find(const NodePath& path) const {
        const nlohmann::json* node = &tree;
        for (const std::string& key : path) {
            if (!node->is_object() || !node->contains(key)) return nullptr;
            node = &(*node)[key];
        }
        return node;
    }
    size_t count(const std::string& method) const {
        size_t n = 0;
        for (const Call& c : calls) n += c.method == method;
        return n;
    }

  private:
    using Answer = std::function<void(const Fault*)>;
    struct Hung {
        double deadline;  // 0: never answers
        Answer answer;
    };

    void serve(Call call, Answer answer) {
        calls.push_back(call);
        std::deque<Fault>& queued = faults_[call.method];
        if (!queued.empty()) {
            Fault fault = std::move(queued.front());
            queued.pop_front();
            if (fault.kind == Fault::Kind::Hang) {
                hung_.push_back({call.timeout > 0 ? now_ + call.timeout : 0, std::move(answer)});
                return;
            }
            deliveries_.push([answer = std::move(answer), fault] { answer(&fault); });
            return;
        }
        if (allow && !allow(call)) {
            deliveries_.push([answer = std::move(answer)] {
                static const Fault denied{Fault::Kind::Error, "HTTP 401"};
                answer(&denied);
            });
            return;
        }
        deliveries_.push([answer = std::move(answer)] { answer(nullptr); });
    }

    void write(const NodePath& path, const nlohmann::json& value) {
        nlohmann::json* node = &tree;
        for (const std::string& key : path) {
            if (!node->is_object()) *node = nlohmann::json::object();
            node = &(*node)[key];
        }
        *node = value;
    }

    FakeDeliveries deliveries_;
    std::vector<Hung> hung_;
    std::map<std::string, std::deque<Fault>> faults_;
    double now_ = 0;
};

}  // namespace svc::testing
