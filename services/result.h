// How a service call ended, and the callbacks that hear of it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>

namespace svc {

// How an asynchronous service call ended, as the game's sign-in and reads expect it.
enum class Outcome { Canceled, Faulted, Completed };

// The end of one service call. `error` explains a fault for the log; it never holds a token,
// an auth code or a secret.
template <class T>
struct Result {
    Outcome outcome = Outcome::Canceled;
    std::string error;
    T value{};

    bool completed() const { return outcome == Outcome::Completed; }
    bool faulted() const { return outcome == Outcome::Faulted; }
    bool canceled() const { return outcome == Outcome::Canceled; }

    static Result done(T v) { return {Outcome::Completed, {}, std::move(v)}; }
    static Result fault(std::string message) { return {Outcome::Faulted, std::move(message), T{}}; }
    static Result cancel() { return {Outcome::Canceled, {}, T{}}; }
};

// A call that answers nothing but how it ended.
using Nothing = std::monostate;

// Every callback runs on the main thread, during a later frame (never inside the call that
// started the request), exactly once, unless the client is destroyed first.
template <class T>
using Callback = std::function<void(const Result<T>&)>;

}  // namespace svc
