#pragma once
// The actor that owns the tracking state: it compares every status it is
// told with the recorded one and, on a change, records it, reports the user
// action "tracking_permission_changed" ("tracking_authorization_status") and
// writes the state; and it keeps the once-per-installation flag of the
// search-ads token. Hold it in a shared_ptr: updates run as tasks of their
// own that keep it alive.
#include <memory>

#include "Nimbl/NimblManager.hpp"
#include "Persistence/Storage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "UserTrackingImplementation/State.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/Task.hpp"

namespace usertracking {

class StateManager : public platform::Actor, public std::enable_shared_from_this<StateManager> {
public:
    StateManager(std::shared_ptr<nimbl::NimblManager> nimbl, tinglet::Tinglet tinglet,
                 persistence::Storage<State> storage, State state);

    /// Returns at once; the comparison, the report and the write happen
    /// later on the actor. Updates started close together are not ordered.
    void updateAuthorizationStatus(AuthorizationStatus status);

    platform::Task<bool> hasReceivedASAAttributionToken();
    /// Sets the flag and writes the state, once.
    platform::Task<void> markASAAttributionTokenReceived();
    platform::Task<State> state();

private:
    static platform::Task<void> applyStatus(std::shared_ptr<StateManager> self, AuthorizationStatus status);

    std::shared_ptr<nimbl::NimblManager> nimbl_;
    tinglet::Tinglet tinglet_;
    persistence::Storage<State> storage_;
    State state_;
};

}  // namespace usertracking
