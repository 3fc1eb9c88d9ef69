#pragma once
// The result some services hand to a single callback instead of separate
// ones: success with the value made from an accepted reply; failure with an
// error and the request's time-out flag; or cancelled (the request manager
// cancelled the request because of a consent or session reply).
#include <memory>
#include <utility>
#include <variant>

#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

template <class Value>
class NetworkResult {
public:
    struct Success {
        Value value;
    };
    struct Failure {
        std::shared_ptr<const platform::Error> error;
        bool timedOut = false;
    };
    struct Cancelled {};

    static NetworkResult success(Value value) { return NetworkResult(Success{std::move(value)}); }
    template <class E>
        requires std::is_base_of_v<platform::Error, std::decay_t<E>>
    static NetworkResult failure(E&& error, bool timedOut) {
        return NetworkResult(
            Failure{std::make_shared<const std::decay_t<E>>(std::forward<E>(error)), timedOut});
    }
    static NetworkResult cancelled() { return NetworkResult(Cancelled{}); }

    bool isSuccess() const noexcept { return std::holds_alternative<Success>(v_); }
    bool isFailure() const noexcept { return std::holds_alternative<Failure>(v_); }
    bool isCancelled() const noexcept { return std::holds_alternative<Cancelled>(v_); }

    /// The value of a success, or nullptr.
    const Value* value() const noexcept {
        const auto* s = std::get_if<Success>(&v_);
        return s ? &s->value : nullptr;
    }
    /// The error of a failure, or nullptr.
    const platform::Error* error() const noexcept {
        const auto* f = std::get_if<Failure>(&v_);
        return f ? f->error.get() : nullptr;
    }
    /// The time-out flag of a failure (false otherwise).
    bool timedOut() const noexcept {
        const auto* f = std::get_if<Failure>(&v_);
        return f && f->timedOut;
    }

    const std::variant<Success, Failure, Cancelled>& storage() const noexcept { return v_; }

private:
    explicit NetworkResult(std::variant<Success, Failure, Cancelled> v) : v_(std::move(v)) {}
    std::variant<Success, Failure, Cancelled> v_;
};

}  // namespace quorvo::sdk
