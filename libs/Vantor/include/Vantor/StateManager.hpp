#pragma once
// The one owner of the backend client's persisted state. It loads the state
// when it is made, applies every change under one (non-recursive) lock,
// writes the whole state back after every change, tells the analytics
// facade when the user's experiments or baseline flag change, and publishes
// every newly cached setup response to any number of subscribers.
//
//   auto manager = std::make_shared<StateManager<AppSettings>>(storage, nimbl, tinglet);
//   auto responses = manager->setupResponseSequence();   // one subscriber
//   manager->updateCached(answerBytes);                   // stores, reports, publishes
//
// Loading: a storage that throws (a missing state file, a state that does
// not decode) is logged ("Failed to read the persisted state: ...") and
// reported as the read-state debug event; a storage holding nothing (no
// value in the user defaults, bytes that do not decrypt) gives the empty
// state silently. Either way the stored data stays until the next change.
//
// The stream: a subscriber receives only responses published after it has
// registered with the multicast (registration is asynchronous); responses
// published before any subscriber exists wait for the first subscribers.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "Brasko/Logger.hpp"
#include "Brasko/OSCompatibleLock.hpp"
#include "Nimbl/NimblManager.hpp"
#include "Persistence/Storage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/AppSettingsWithAsJSONValue.hpp"
#include "Vantor/BackendEndpointOverride.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseError.hpp"
#include "Vantor/SetupResponseWithoutAppSettings.hpp"
#include "Vantor/State.hpp"
#include "Vantor/VantorLogger.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace vantor::VantorImplementation {

namespace detail {
/// The read-state debug event for `error`: severity error, categories
/// "persistence" and "read_state", "Failed to read the persisted state", the
/// error's numeric code as text, and "error": its text.
tinglet::DebugEvent persistedStateReadFailed(const std::exception_ptr& error);
/// "Failed to read the persisted state: " + the error's text.
std::string readFailedMessage(const std::exception_ptr& error);
/// "Failed to persist the state: " + the error's text.
std::string persistFailedMessage(const std::exception_ptr& error);
inline constexpr std::string_view recreateFailedMessage = "Failed to recreate the persisted `SetupResponse`";
}  // namespace detail

template <VantorSettings S>
class StateManager {
public:
    using Response = SetupResponse<S>;
    using VState = State<S>;
    using ResponsePart = SetupResponseWithoutAppSettings<S>;
    using AppSettingsPart = AppSettingsWithAsJSONValue<S>;
    using BaseStream = platform::AsyncStream<Response>;
    using Multicast = brasko::AsyncStreamMulticast<BaseStream>;

    /// Loads the state from `storage` and opens the (empty) stream.
    StateManager(persistence::Storage<VState> storage, std::shared_ptr<nimbl::NimblManager> nimbl,
                 tinglet::Tinglet tinglet, brasko::Logger logger = vantorLogger());

    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    /// A copy of the state, taken under the lock.
    VState currentState() const {
        std::lock_guard guard(lock_);
        return state_;
    }

    /// The cached setup response, rebuilt under the lock from the state
    /// itself (the state's stored bytes are not copied for it).
    std::optional<Response> cachedSetupResponse() const {
        std::lock_guard guard(lock_);
        return state_.setupResponse();
    }

    /// A new stream of published setup responses for one subscriber.
    BaseStream setupResponseSequence() const;

    /// Publishes `response` to the subscribers; the state is not touched.
    void yieldSetupResponse(const Response& response) const { continuation_->yield(response); }

    /// Stores the setup answer in `responseData`: both parts decoded from
    /// it; bytes that are no setup answer change nothing, application
    /// settings that do not decode are left as they are stored.
    void updateCached(const platform::Data& responseData);

    /// Stores a new setup answer (its bytes, the part without application
    /// settings and, when given, the application settings): an unchanged
    /// answer returns at once; otherwise analytics changes are reported, the
    /// state is replaced and persisted, and the rebuilt response published.
    void updateCached(const platform::Data& responseData, const ResponsePart& setupResponseWithoutAppSettings,
                      const std::optional<AppSettingsPart>& appSettingsWithAsJSONValue);

    /// Sets the backend endpoint override (none: production) and persists.
    void updateBackendEndpointOverride(std::optional<BackendEndpointOverride> override) {
        std::lock_guard guard(lock_);
        setState(state_.updatingBackendEndpointOverride(std::move(override)));
    }

    /// Adds the experiment to the favourites, or removes it when it is one;
    /// persists.
    void toggleSecretMenuFavourite(const std::string& experiment) {
        std::lock_guard guard(lock_);
        setState(state_.togglingSecretMenuFavourite(experiment));
    }

    /// Drops both cached parts (override and favourites stay); persists.
    void clearCachedSetupResponse() {
        std::lock_guard guard(lock_);
        setState(state_.clearingCachedSetupResponse());
    }

    /// Makes pending writes reach the storage now.
    void flush() const { storage_.flush(); }

private:
    static VState getState(const persistence::Storage<VState>& storage, const tinglet::Tinglet& tinglet,
                           const brasko::Logger& logger);

    /// Replaces the state and writes it; called with the lock held.
    void setState(VState state);

    mutable brasko::OSCompatibleLock lock_;
    brasko::Logger logger_;
    persistence::Storage<VState> storage_;
    tinglet::Tinglet tinglet_;
    std::shared_ptr<nimbl::NimblManager> nimbl_;
    std::optional<typename BaseStream::Continuation> continuation_;
    std::shared_ptr<Multicast> setupResponseSequenceMulticast_;
    VState state_;
};

template <VantorSettings S>
StateManager<S>::StateManager(persistence::Storage<VState> storage, std::shared_ptr<nimbl::NimblManager> nimbl,
                              tinglet::Tinglet tinglet, brasko::Logger logger)
    : logger_(std::move(logger)),
      storage_(std::move(storage)),
      tinglet_(std::move(tinglet)),
      nimbl_(std::move(nimbl)),
      state_(getState(storage_, tinglet_, logger_)) {
    auto made = BaseStream::makeStream();
    continuation_.emplace(made.second);
    setupResponseSequenceMulticast_ = std::make_shared<Multicast>(std::move(made.first));
}

template <VantorSettings S>
auto StateManager<S>::setupResponseSequence() const -> BaseStream {
    return setupResponseSequenceMulticast_->makeStream();
}

template <VantorSettings S>
void StateManager<S>::updateCached(const platform::Data& responseData) {
    std::optional<ResponsePart> part;
    try {
        part = platform::JSONDecoder().decode<ResponsePart>(responseData);
    } catch (...) {
        return;
    }
    std::optional<AppSettingsPart> appSettings;
    try {
        appSettings = platform::JSONDecoder().decode<AppSettingsPart>(responseData);
    } catch (...) {
        appSettings.reset();
    }
    updateCached(responseData, *part, appSettings);
}

template <VantorSettings S>
void StateManager<S>::updateCached(const platform::Data& responseData,
                                   const ResponsePart& setupResponseWithoutAppSettings,
                                   const std::optional<AppSettingsPart>& appSettingsWithAsJSONValue) {
    const VState snapshot = currentState();
    const ResponsePart* storedResponse = snapshot.setupResponseWithoutAppSettings();
    const AppSettingsPart* storedAppSettings = snapshot.appSettingsWithAsJSONValue();
    const bool sameResponse = storedResponse && *storedResponse == setupResponseWithoutAppSettings;
    if (!appSettingsWithAsJSONValue) {
        if (sameResponse) return;
    } else if (sameResponse && storedAppSettings && *storedAppSettings == *appSettingsWithAsJSONValue) {
        return;
    }

    // The old special settings are those of the rebuilt cached response,
    // which are the stored response part's when both parts are present.
    const VantorModels::SpecialSettings* old =
        storedResponse && storedAppSettings ? &storedResponse->settings().specialSettings() : nullptr;
    const VantorModels::SpecialSettings& fresh = setupResponseWithoutAppSettings.settings().specialSettings();
    if (!old || old->isBaselineUser() != fresh.isBaselineUser()) {
        nimbl_->updateBaselineUserProperty(fresh.isBaselineUser());
    }
    if (!old || old->experiments() != fresh.experiments()) {
        nimbl_->updateExperimentUserProperty(fresh.experiments());
    }

    std::lock_guard guard(lock_);
    setState(appSettingsWithAsJSONValue
                 ? state_.updatingCachedSetupResponse(responseData, setupResponseWithoutAppSettings,
                                                      appSettingsWithAsJSONValue)
                 : state_.updatingSetupResponseWithoutAppSettings(responseData, setupResponseWithoutAppSettings));
    if (std::optional<Response> rebuilt = state_.setupResponse()) {
        continuation_->yield(std::move(*rebuilt));
    } else {
        logger_.error(detail::recreateFailedMessage);
        tinglet_.track(detail::persistedStateReadFailed(
                           std::make_exception_ptr(SetupResponseError::cachedSetupResponseNotComplete())),
                       tinglet::CallSite::current());
    }
}

template <VantorSettings S>
auto StateManager<S>::getState(const persistence::Storage<VState>& storage, const tinglet::Tinglet& tinglet,
                               const brasko::Logger& logger) -> VState {
    try {
        return storage.get().value_or(VState());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger.error(detail::readFailedMessage(error));
        tinglet.track(detail::persistedStateReadFailed(error), tinglet::CallSite::current());
        return VState();
    }
}

template <VantorSettings S>
void StateManager<S>::setState(VState state) {
    state_ = std::move(state);
    try {
        storage_.set(state_);
    } catch (...) {
        logger_.error(detail::persistFailedMessage(std::current_exception()));
    }
}

// The app's settings type: its state manager is built once, in VantorLive.cpp.
extern template class StateManager<AppSettings>;

}  // namespace vantor::VantorImplementation
