#pragma once
// The live backend client and the client over the persisted response.
//
//   auto client = vantor::Vantor<AppSettings>::live(parameters);
//   auto response = co_await client.setup();
//
// Built once per run. Construction loads the persisted state and sends
// nothing. Every backend call goes through one shared back-off manager, is
// signed and carries the identification headers, and may refresh the cached
// setup response. Requests made while no setup response is cached wait for
// the first successful setup of the run, at most `setupWaitTimeout`
// (LiveParameters), and end at once when their task is cancelled; both end
// with networkRequestFailed.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "Brasko/BackoffManager.hpp"
#include "Cryptalis/QuilletSigner.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/Environment.hpp"
#include "Vantor/LiveParameters.hpp"
#include "Vantor/NetworkClient.hpp"
#include "Vantor/RegisterSecretMenuItems.hpp"
#include "Vantor/RequestWithBackOff.hpp"
#include "Vantor/SetupCompletionSignal.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/StorageVantor.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/DispatchQueue.hpp"

namespace vantor {

namespace VantorImplementation {

namespace detail {

/// The debug event of a staff secret in a build that should not carry one.
tinglet::DebugEvent wrenletSecretEvent();
/// Reports that event through `tinglet` 5 seconds from now, on the main queue.
void scheduleWrenletSecretEvent(tinglet::Tinglet tinglet, tinglet::CallSite site);
/// The identifiers, locale and fixed values of the request environment.
Environment liveEnvironment(const LiveParameters& parameters);
/// The live request signer over `key`: the current date, a new UUID per request.
cryptalis::QuilletSigner liveSigner(std::string key);

}  // namespace detail

/// What the live operations share.
template <VantorSettings S>
struct LiveContext {
    std::shared_ptr<StateManager<S>> stateManager;
    NetworkClient networkClient;
    std::shared_ptr<brasko::BackoffManager> backoffManager;
    tinglet::Tinglet tinglet;  // scoped with "vantor"
    std::shared_ptr<SetupCompletionSignal> setupCompleted;
    platform::Clock::duration setupWaitTimeout{};

    std::optional<SetupResponse<S>> cachedSetupResponse() const { return stateManager->cachedSetupResponse(); }

    CacheSetupResponse<S> cacheSetupResponse() const {
        return [manager = stateManager](const platform::Data& responseData, const SetupResponseWithoutAppSettings<S>& part,
                                        const std::optional<AppSettingsWithAsJSONValue<S>>& appSettings) {
            manager->updateCached(responseData, part, appSettings);
        };
    }
};

template <VantorSettings S>
platform::Task<SetupResponse<S>> liveSetup(LiveContext<S> context) {
    auto requesting = requestSetupResponseWithBackOff<S>("/v2/users/setup", HTTPRequest::Method::get, {}, {}, {},
                                                         context.networkClient, context.cachedSetupResponse(),
                                                         context.cacheSetupResponse(), context.tinglet,
                                                         context.backoffManager);
    SetupResponse<S> response = co_await requesting;
    // Only the first successful setup completes the signal; later ones are refused, which is fine.
    static_cast<void>(context.setupCompleted->complete());
    co_return response;
}

template <VantorSettings S>
platform::Task<std::any> liveRequest(LiveContext<S> context, HTTPRequest request) {
    std::optional<SetupResponse<S>> cached = context.cachedSetupResponse();
    if (!cached) {
        auto waiting = SetupCompletionSignal::wait(context.setupCompleted, context.setupWaitTimeout);
        co_await waiting;
        cached = context.cachedSetupResponse();
    }
    if (*request.responseType.type == typeid(SetupResponse<S>)) {
        auto requesting = requestSetupResponseWithBackOff<S>(
            std::move(request.path), request.method, std::move(request.queryParameters),
            std::move(request.bodyParameters), std::move(request.additionalHeaders), context.networkClient,
            std::move(cached), context.cacheSetupResponse(), context.tinglet, context.backoffManager);
        SetupResponse<S> response = co_await requesting;
        co_return std::any(std::move(response));
    }
    detail::DecodeResponse<std::any> decode = [decodeBody = request.responseType.decode](const platform::Data& bytes) {
        return decodeBody(bytes);
    };
    auto requesting = requestWithBackOff<std::any, S>(
        std::move(request.path), request.method, std::move(request.queryParameters), std::move(request.bodyParameters),
        std::move(request.additionalHeaders), std::move(decode), context.networkClient, std::move(cached),
        context.cacheSetupResponse(), context.tinglet, context.backoffManager);
    co_return co_await requesting;
}

}  // namespace VantorImplementation

template <VantorSettings AppSettings>
Vantor<AppSettings> Vantor<AppSettings>::live(const LiveParameters& parameters) {
    using namespace VantorImplementation;
    using Context = LiveContext<AppSettings>;

    // The staff secret, reported through the unscoped client.
    if (Environment::secret(parameters.wrenletSimulatorsSecret)) {
        VantorImplementation::detail::scheduleWrenletSecretEvent(parameters.tinglet, tinglet::CallSite::current());
    }
    Environment environment = VantorImplementation::detail::liveEnvironment(parameters);  // identifiers, locale, fixed values
    const tinglet::Tinglet scoped = parameters.tinglet.pullback({"vantor"});
    auto stateManager = std::make_shared<StateManager<AppSettings>>(
        StorageVantor::vantor<AppSettings>(parameters.persistenceKey, parameters.storageDirectoryName),
        parameters.nimbl, scoped);

    auto backoffManager = std::make_shared<brasko::BackoffManager>(1, 10, 2);
    environment.baseURL = [endpoint = parameters.backendEndpoint, stateManager] {
        const auto state = stateManager->currentState();
        if (const auto& override = state.backendEndpointOverride()) return override->url();
        return endpoint.production;
    };
    environment.lastSettingsHash = [stateManager]() -> std::optional<std::string> {
        // The rebuilt response's hash is its response part's; both parts must be present.
        const auto state = stateManager->currentState();
        if (!state.setupResponseWithoutAppSettings() || !state.appSettingsWithAsJSONValue()) return std::nullopt;
        return state.setupResponseWithoutAppSettings()->settingsHash();
    };
    NetworkClient networkClient =
        NetworkClient::live(std::move(environment), VantorImplementation::detail::liveSigner(parameters.backendQuilletKey),
                            parameters.maxDownloadSettingsRetryCount, parameters.session);

    // Shared by the two operations and by every copy of the client (a launch
    // copies it dozens of times); each request and setup takes its own copy.
    const auto context = std::make_shared<const Context>(Context{stateManager, std::move(networkClient),
                                                                 backoffManager, scoped,
                                                                 std::make_shared<SetupCompletionSignal>(),
                                                                 parameters.setupWaitTimeout});
    Vantor client(
        [stateManager] { return stateManager->cachedSetupResponse(); },
        [stateManager] { return PullSequence<Response>::from(stateManager->setupResponseSequence()); },
        [stateManager](const Response& response) { stateManager->yieldSetupResponse(response); },
        [stateManager](const platform::Data& data) { stateManager->updateCached(data); },
        [stateManager](const std::optional<platform::URL>& url) {
            stateManager->updateBackendEndpointOverride(url ? std::optional(BackendEndpointOverride::custom(*url))
                                                            : std::nullopt);
        },
        [context](HTTPRequest request) { return liveRequest<AppSettings>(*context, std::move(request)); },
        [context] { return liveSetup<AppSettings>(*context); });

    return registerSecretMenuItems<AppSettings>(std::move(client), parameters.secretMenu, parameters.cleanupParameters,
                                                parameters.backendEndpoint, parameters.nimbl, scoped, stateManager);
}

template <VantorSettings AppSettings>
std::optional<Vantor<AppSettings>> Vantor<AppSettings>::cached(const std::string& persistenceKey,
                                                               const std::optional<std::string>& storageDirectoryName) {
    const auto storage = VantorImplementation::StorageVantor::vantor<AppSettings>(persistenceKey, storageDirectoryName);
    std::optional<State<AppSettings>> state;
    try {
        state = storage.get();
    } catch (...) {
        return std::nullopt;
    }
    if (!state) return std::nullopt;
    std::optional<Response> response = state->setupResponse();
    if (!response) return std::nullopt;
    return serving(std::move(*response));
}

// The app's own settings type: its live and cached clients are built once, in
// VantorLive.cpp, rather than in every source that starts the app's client.
extern template Vantor<AppSettings> Vantor<AppSettings>::live(const LiveParameters& parameters);
extern template std::optional<Vantor<AppSettings>> Vantor<AppSettings>::cached(
    const std::string& persistenceKey, const std::optional<std::string>& storageDirectoryName);

}  // namespace vantor
