#pragma once
// Turns the bytes of a setup answer into a complete setup response: decodes
// everything but the application settings, decides where the application
// settings come from (the cache when the settings hash is unchanged, the
// answer itself, or the default-settings document merged with the answer's
// settings or with the overrides document), hands the new parts to the cache
// callback, and reports the outcome as a failable operation.
//
// An answer that is not a setup response fails before anything is reported:
// that is how the general request recognises answers of other endpoints.
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <utility>

#include "Vantor/AppSettingsExtractionType.hpp"
#include "Vantor/AppSettingsWithAsJSONValue.hpp"
#include "Vantor/NetworkClient.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseError.hpp"
#include "Vantor/SetupResponseWithoutAppSettings.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/VantorError.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace vantor::VantorImplementation {

/// Stores the parts of a new setup response: the answer's bytes, the part
/// without application settings and, unless they came from the cache, the
/// application settings with their mirror.
template <VantorSettings S>
using CacheSetupResponse = std::function<void(const platform::Data& responseData,
                                              const SetupResponseWithoutAppSettings<S>& part,
                                              const std::optional<AppSettingsWithAsJSONValue<S>>& appSettings)>;

template <VantorSettings S>
struct ExtractedSetupResponse {
    SetupResponse<S> setupResponse;
    AppSettingsExtractionType extractionType;
};

/// Deep merge: the overlay's entries win; where both hold an object under a
/// key the two objects are merged in turn. Keys only in the base stay.
platform::JSONObject mergeSettings(const platform::JSONObject& base, const platform::JSONObject& overlay);

namespace detail {

/// Where the application settings come from, the cache aside.
AppSettingsExtractionType documentSource(bool hasDefaultURL, bool hasOverridesURL);
/// The settings dictionary of a download path: the default document merged
/// with the answer's own "settings" object (default only), or with the
/// overrides document (both; the two downloads run at once and a failed
/// default download cancels the overrides download).
platform::Task<platform::JSONObject> downloadedSettings(AppSettingsExtractionType type, platform::Data responseData,
                                                        std::optional<platform::URL> defaultURL,
                                                        std::optional<platform::URL> overridesURL,
                                                        NetworkClient networkClient);
tinglet::DebugEvent extractionStartedEvent();
tinglet::DebugEvent extractionCompletedEvent(AppSettingsExtractionType type);
tinglet::DebugEvent extractionFailedEvent(AppSettingsExtractionType type, const std::exception_ptr& error);
[[noreturn]] void rethrowAsInvalidResponseType(std::exception_ptr error);

}  // namespace detail

/// Application settings from a settings dictionary; failures are thrown as
/// invalidResponseType carrying invalidAppSettingsDictionary.
template <VantorSettings S>
AppSettingsWithAsJSONValue<S> makeAppSettingsWithAsJSONValue(const platform::JSONObject& dictionary) {
    try {
        return AppSettingsWithAsJSONValue<S>::fromSettingsJSON(platform::JSONNode(dictionary));
    } catch (...) {
        detail::rethrowAsInvalidResponseType(std::make_exception_ptr(
            SetupResponseError::invalidAppSettingsDictionary(std::current_exception())));
    }
}

template <VantorSettings S>
platform::Task<ExtractedSetupResponse<S>> extractAndCacheSetupResponse(
    platform::Data responseData, std::optional<SetupResponse<S>> cachedSetupResponse,
    CacheSetupResponse<S> cacheSetupResponse, NetworkClient networkClient, tinglet::Tinglet tinglet) {
    const tinglet::CallSite site = tinglet::CallSite::current();
    std::optional<SetupResponseWithoutAppSettings<S>> part;
    try {
        part = platform::JSONDecoder().decode<SetupResponseWithoutAppSettings<S>>(responseData);
    } catch (...) {
        detail::rethrowAsInvalidResponseType(std::current_exception());
    }
    tinglet.failableOperations.trackStarted(detail::extractionStartedEvent(), std::nullopt, site);

    const bool fromCache = cachedSetupResponse && cachedSetupResponse->settingsHash() == part->settingsHash();
    const AppSettingsExtractionType type =
        fromCache ? AppSettingsExtractionType::cache
                  : detail::documentSource(part->defaultSettingsURL().has_value(), part->overridesURL().has_value());
    std::optional<AppSettingsWithAsJSONValue<S>> appSettings;
    std::optional<SetupResponse<S>> result;
    std::exception_ptr failure;
    try {
        switch (type) {
            case AppSettingsExtractionType::cache: {
                const auto& cached = cachedSetupResponse->settings();
                result = part->setupResponse(cached.appSettings(), cached.asJSONValue());
                break;
            }
            case AppSettingsExtractionType::setupResponseOnly:
                try {
                    appSettings = platform::JSONDecoder().decode<AppSettingsWithAsJSONValue<S>>(responseData);
                } catch (...) {
                    detail::rethrowAsInvalidResponseType(std::current_exception());
                }
                break;
            case AppSettingsExtractionType::overridesURLOnly:
                detail::rethrowAsInvalidResponseType(
                    std::make_exception_ptr(SetupResponseError::missingDefaultsWithOverridesURL()));
            case AppSettingsExtractionType::defaultURLOnly:
            case AppSettingsExtractionType::defaultAndOverridesURLs: {
                auto downloading = detail::downloadedSettings(type, responseData, part->defaultSettingsURL(),
                                                              part->overridesURL(), networkClient);
                const platform::JSONObject merged = co_await downloading;
                appSettings = makeAppSettingsWithAsJSONValue<S>(merged);
                break;
            }
        }
        if (appSettings) result = part->setupResponse(appSettings->appSettings(), appSettings->asJSONValue());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        tinglet.failableOperations.trackFailed(detail::extractionFailedEvent(type, failure), std::nullopt, failure,
                                               site);
        std::rethrow_exception(failure);
    }
    cacheSetupResponse(responseData, *part, appSettings);
    tinglet.failableOperations.trackCompleted(detail::extractionCompletedEvent(type), std::nullopt, site);
    co_return ExtractedSetupResponse<S>{std::move(*result), type};
}

}  // namespace vantor::VantorImplementation
