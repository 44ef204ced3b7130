// The answers of the test doubles, held until the next poll as a real client's wait for a frame.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace svc::testing {

// Answers of a fake client that wait for the next `poll()`, as a real client's answers wait
// for the next frame: a callback never runs inside the call that asked for it.
class FakeDeliveries {
  public:
    void push(std::function<void()> answer) { waiting_.push_back(std::move(answer)); }

    // Runs the answers that were waiting when it was called; answers pushed meanwhile (a
    // callback that asks again) wait for the next poll.
    void poll() {
        std::vector<std::function<void()>> now;
        now.swap(waiting_);
        for (auto& answer : now) answer();
    }

    size_t size() const { return waiting_.size(); }

  private:
    std::vector<std::function<void()>> waiting_;
};

}  // namespace svc::testing
