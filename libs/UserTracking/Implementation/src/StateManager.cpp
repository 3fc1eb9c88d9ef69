/*
 * Guards one in-memory State by running its reads and changes on the actor: each coroutine awaits
 * hop() before it touches state_. None of them suspends again after that, so a check and the
 * change that follows it form one turn. Memory changes before setState is called, so later
 * comparisons see the new value even if the write fails.
 */
#include "UserTrackingImplementation/StateManager.hpp"

#include "UserTrackingImplementation/UserTrackingStorage.hpp"

namespace usertracking {

StateManager::StateManager(std::shared_ptr<nimbl::NimblManager> nimbl, tinglet::Tinglet tinglet,
                           persistence::Storage<State> storage, State state)
    : platform::Actor("usertracking.state"),
      nimbl_(std::move(nimbl)),
      tinglet_(std::move(tinglet)),
      storage_(std::move(storage)),
      state_(state) {}

void StateManager::updateAuthorizationStatus(AuthorizationStatus status) {
    // Needs an owning shared_ptr to exist already; it throws otherwise, so this can't be called
    // from the constructor.
    auto self = shared_from_this();
    static_cast<void>(platform::startTask([self, status] { return applyStatus(self, status); }));
}

platform::Task<void> StateManager::applyStatus(std::shared_ptr<StateManager> self, AuthorizationStatus status) {
    co_await self->hop();
    // With denied recorded, a second denied ends here, while authorized is reported and written
    // once.
    if (self->state_.authorizationStatus == status) co_return;
    self->state_.authorizationStatus = status;
    self->nimbl_->trackUserAction("tracking_permission_changed",
                                  {{"tracking_authorization_status", brasko::JSONValue(analyticsText(status))}});
    setState(self->storage_, self->state_, self->tinglet_);
}

platform::Task<bool> StateManager::hasReceivedASAAttributionToken() {
    co_await hop();
    co_return state_.hasReceivedASAAttributionToken;
}

platform::Task<void> StateManager::markASAAttributionTokenReceived() {
    co_await hop();
    if (state_.hasReceivedASAAttributionToken) co_return;
    state_.hasReceivedASAAttributionToken = true;
    setState(storage_, state_, tinglet_);
}

platform::Task<State> StateManager::state() {
    co_await hop();
    co_return state_;
}

}  // namespace usertracking
