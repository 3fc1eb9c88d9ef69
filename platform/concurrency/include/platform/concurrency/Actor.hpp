#pragma once
// Base class of actors: an object whose isolated methods run one piece at a
// time on its own serial executor. Each isolated method starts by hopping
// onto the actor; between suspension points nothing else of the actor runs,
// and at each co_await other calls may interleave (actors are re-entrant).
// When the method returns, its caller continues on its own executor.
//
//   class Counter : public Actor {
//   public:
//       Task<int> increment() {
//           co_await hop();
//           co_return ++value_;
//       }
//   private:
//       int value_ = 0;
//   };
//
// Keep the actor alive (shared_ptr) while calls on it are pending.
#include <memory>
#include <string>
#include <string_view>

#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/SerialExecutor.hpp"

namespace platform {

class Actor {
public:
    explicit Actor(std::string label = "actor") : executor_(SerialExecutor::make(std::move(label))) {}
    virtual ~Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    const std::shared_ptr<SerialExecutor>& executor() const noexcept { return executor_; }
    /// co_await hop(): continue on this actor.
    HopAwaiter hop() const noexcept { return HopAwaiter(*executor_); }
    /// Whether the calling code runs isolated to this actor.
    bool isIsolated() const noexcept { return executor_->isCurrent(); }
    /// Stops the process (fatalError) when the calling code is not isolated
    /// to this actor; `what` names the caller in the message.
    void assertIsolated(std::string_view what) const;
    /// Runs a synchronous job on the actor later (fire and forget).
    void enqueue(Job job) const { executor_->enqueue(std::move(job)); }

private:
    std::shared_ptr<SerialExecutor> executor_;
};

}  // namespace platform
