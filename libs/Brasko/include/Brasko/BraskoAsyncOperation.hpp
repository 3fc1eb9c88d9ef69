#pragma once
// A base class for asynchronous operations with an explicit three-state
// machine. A subclass puts its work into execute() and sets the state to
// finished when the work has ended (from any thread). Writing the state, from
// old to new, posts will-change for the old state's key, will-change for the
// new one, stores, then did-change for the old key and did-change for the new
// key, whatever the two states are.
//
// start(): a cancelled operation goes to finished without running; otherwise
// the state becomes executing and main() runs execute(). Neither readiness
// nor an earlier start is checked. The base execute() stops the process with
// "Implement this method".
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/concurrency/Operation.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace brasko {

class BraskoAsyncOperation : public platform::Operation {
public:
    /// Each state's raw value is the key of the operation property it stands
    /// for: "isReady", "isExecuting", "isFinished".
    enum class State { ready, executing, finished };

    static std::string_view rawValue(State state) noexcept;
    /// The state whose raw value is exactly `text`, if any.
    static std::optional<State> stateFromRawValue(std::string_view text) noexcept;

    State state() const noexcept { return state_.load(); }
    void setState(State state);

    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return state() == State::executing; }
    bool isFinished() const override { return state() == State::finished; }

    void start() override;
    void main() override { execute(); }
    /// The work; a subclass replaces it.
    virtual void execute();

private:
    std::atomic<State> state_{State::ready};
};

}  // namespace brasko

template <>
struct platform::RawRepresentable<brasko::BraskoAsyncOperation::State> {
    static constexpr std::array<std::pair<brasko::BraskoAsyncOperation::State, std::string_view>, 3> cases{{
        {brasko::BraskoAsyncOperation::State::ready, "isReady"},
        {brasko::BraskoAsyncOperation::State::executing, "isExecuting"},
        {brasko::BraskoAsyncOperation::State::finished, "isFinished"},
    }};
};
