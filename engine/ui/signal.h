// Widget events whose listeners are called in the order they were added.
#pragma once

#include <functional>
#include <vector>

namespace eng {

// A widget event: listeners are called in the order they were added.
template <class... Args>
class Signal {
  public:
    using Listener = std::function<void(Args...)>;

    void add(Listener listener) { listeners_.push_back(std::move(listener)); }
    void clear() { listeners_.clear(); }
    size_t size() const { return listeners_.size(); }

    void invoke(Args... args) const {
        // A listener may add listeners: call a copy, and only those that were there before.
        const size_t n = listeners_.size();
        for (size_t i = 0; i < n; ++i) {
            Listener call = listeners_[i];
            call(args...);
        }
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace eng
