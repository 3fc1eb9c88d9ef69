/*
 * Works out the app settings from the setup answer and up to two downloadable documents, and
 * builds the debug events that report on it. documentSource turns the presence of the URLs into an
 * extraction type, and downloadedSettings uses that type to choose what to fetch and merge.
 * Failures in the answer itself are raised as VantorError::invalidResponseType.
 */
#include "Vantor/SetupResponseExtraction.hpp"

#include "Vantor/ErrorDetails.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace vantor::VantorImplementation {

namespace {

constexpr std::string_view extractionCategory = "app_settings_extraction";
constexpr std::string_view extractionTypeKey = "app_settings_extraction_type";

tinglet::DebugEvent extractionEvent(tinglet::DebugEvent::Severity severity) {
    tinglet::DebugEvent event;
    event.severity = severity;
    event.categories = {std::string(extractionCategory)};
    return event;
}

/// The answer's own "settings" object, or an empty one when it holds none.
platform::JSONObject answerSettings(const platform::Data& responseData) {
    platform::JSONNode answer;
    try {
        answer = platform::JSONSerialization::jsonObject(responseData);
        if (!answer.isObject()) {
            // This throw is caught by the handler below, so a non-object answer surfaces as
            // invalidJSONObject with invalidJSONDictionary nested inside.
            throw VantorError::invalidResponseType(
                std::make_exception_ptr(SetupResponseError::invalidJSONDictionary()));
        }
    } catch (...) {
        throw VantorError::invalidResponseType(
            std::make_exception_ptr(SetupResponseError::invalidJSONObject(std::current_exception())));
    }
    const platform::JSONNode* settings = answer.find("settings");
    if (settings && settings->isObject()) return *settings->objectValue();
    return {};
}

// Recurses only where both sides hold objects; otherwise the overlay value replaces the old one,
// arrays included. {"a":{"x":1,"y":2},"b":3} overlaid with {"a":{"y":5},"b":4} gives
// {"a":{"x":1,"y":5},"b":4}.
void mergeInto(platform::JSONObject& result, const platform::JSONObject& overlay) {
    for (const auto& [key, value] : overlay) {
        platform::JSONNode* existing = result.find(key);
        if (existing && existing->isObject() && value.isObject()) {
            mergeInto(*existing->objectValue(), *value.objectValue());
        } else {
            result.set(key, value);
        }
    }
}

}  // namespace

platform::JSONObject mergeSettings(const platform::JSONObject& base, const platform::JSONObject& overlay) {
    // Merging into a copy leaves the base untouched.
    platform::JSONObject result = base;
    mergeInto(result, overlay);
    return result;
}

namespace detail {

AppSettingsExtractionType documentSource(bool hasDefaultURL, bool hasOverridesURL) {
    if (hasDefaultURL) {
        return hasOverridesURL ? AppSettingsExtractionType::defaultAndOverridesURLs
                               : AppSettingsExtractionType::defaultURLOnly;
    }
    return hasOverridesURL ? AppSettingsExtractionType::overridesURLOnly
                           : AppSettingsExtractionType::setupResponseOnly;
}

// Any type other than defaultURLOnly takes the two-document path, which dereferences both URLs, so
// both must be set. For defaultURLOnly the default URL must be set.
platform::Task<platform::JSONObject> downloadedSettings(AppSettingsExtractionType type, platform::Data responseData,
                                                        std::optional<platform::URL> defaultURL,
                                                        std::optional<platform::URL> overridesURL,
                                                        NetworkClient networkClient) {
    if (type == AppSettingsExtractionType::defaultURLOnly) {
        auto downloading = networkClient.downloadSettings(*defaultURL);
        platform::JSONObject defaults = co_await downloading;
        // The answer's own settings win over the downloaded defaults. The answer is parsed only
        // after the download succeeds.
        co_return mergeSettings(defaults, answerSettings(responseData));
    }
    // Both downloads are started before either is awaited, so they can overlap. The lambdas refer
    // to this coroutine's parameters and therefore must not outlive its frame.
    auto defaultsTask = platform::startTask(
        [&networkClient, &defaultURL]() { return networkClient.downloadSettings(*defaultURL); });
    auto overridesTask = platform::startTask(
        [&networkClient, &overridesURL]() { return networkClient.downloadSettings(*overridesURL); });
    std::optional<platform::JSONObject> defaults;
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::exception_ptr defaultsFailure;
    try {
        defaults = co_await defaultsTask;
    } catch (...) {
        defaultsFailure = std::current_exception();
    }
    if (defaultsFailure) {
        overridesTask.cancel();
        try {
            // The cancelled task is still awaited, as it refers to this frame. Its own outcome is
            // dropped so that the defaults failure is the one reported.
            co_await overridesTask;
        } catch (...) {
        }
        std::rethrow_exception(defaultsFailure);
    }
    platform::JSONObject overrides = co_await overridesTask;
    // The overrides win over the defaults, and the answer's settings play no part on this path.
    co_return mergeSettings(*defaults, overrides);
}

tinglet::DebugEvent extractionStartedEvent() { return extractionEvent(tinglet::DebugEvent::Severity::info); }

tinglet::DebugEvent extractionCompletedEvent(AppSettingsExtractionType type) {
    tinglet::DebugEvent event = extractionEvent(tinglet::DebugEvent::Severity::info);
    event.info.emplace(extractionTypeKey, std::string(platform::rawValue(type)));
    return event;
}

// The error must hold an exception, since rethrowing a null exception_ptr is undefined. Rethrowing
// is how its concrete type is found.
tinglet::DebugEvent extractionFailedEvent(AppSettingsExtractionType type, const std::exception_ptr& error) {
    tinglet::DebugEvent event = extractionEvent(tinglet::DebugEvent::Severity::error);
    event.description = "Failed to extract the app settings";
    event.info.emplace(extractionTypeKey, std::string(platform::rawValue(type)));
    try {
        // Handlers are tried in order, so the one for VantorError stands before the general one to
        // keep its richer details.
        std::rethrow_exception(error);
    } catch (const VantorError& vantorError) {
        event.info.merge(errorDetails(vantorError, false));
    } catch (const std::exception& other) {
        event.info.emplace("unexpected_error", std::string(other.what()));
    } catch (...) {
        event.info.emplace("unexpected_error", std::string("unknown error"));
    }
    return event;
}

// Never returns normally; the given error becomes the cause inside the new one.
void rethrowAsInvalidResponseType(std::exception_ptr error) {
    throw VantorError::invalidResponseType(std::move(error));
}

}  // namespace detail

}  // namespace vantor::VantorImplementation
