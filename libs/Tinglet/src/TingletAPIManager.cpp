/*
 * Performs the two HTTP calls of the client: fetching the setup response and posting a batch of
 * events. live captures the base URL, the IDs and the executor in two closures, which run the
 * request synchronously and return request failures as an unexpected value.
 */
#include "Tinglet/TingletAPIManager.hpp"

#include "platform/foundation/JSONDecoder.hpp"

namespace tinglet {
namespace {

// Appends one component at a time, so {"v1", "public"} ends in v1/public, and an empty list
// returns the base unchanged.
platform::URL appending(const platform::URL& base, const std::vector<std::string>& components) {
    platform::URL url = base;
    for (const auto& component : components) url = url.appendingPathComponent(component);
    return url;
}

}  // namespace

// shouldSample is left out of the body, as sendEvents passes it as the should_sample request
// parameter instead.
void TingletAPIManager::IngestionRequest::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("userID", userID);
    c.encode("sentAt", sentAt);
    c.encodeEntry("payloads", events);
}

TingletAPIManager TingletAPIManager::live(const Environment& environment, platform::UUID userID,
                                          std::string ingestionID, std::string zntID, std::string appVersion,
                                          RequestExecutor executor, zntchronel::TimeProvider timeProvider) {
    const platform::URL base = environment.baseURL();
    return TingletAPIManager{
        [base, userID, zntID, appVersion, executor]() -> SetupResult {
            const auto url = appending(base, {"v1", "public", "setup", zntID});
            auto result = executor.syncExecute(url, RequestExecutor::HTTPMethod::get,
                                               {{"user_id", userID.uuidString()}, {"app_version", appVersion}});
            if (!result) return std::unexpected(result.error());
            // Decoding errors become decodingFailed, so callers find them in the result just like
            // request errors. A single bad rule does not end up here, because DecodedSetupResponse
            // collects it.
            try {
                return platform::JSONDecoder().decode<DecodedSetupResponse>(*result);
            } catch (const platform::Error& error) {
                return std::unexpected(RequestExecutor::Error::decodingFailed(error.description()));
            } catch (const std::exception& error) {
                return std::unexpected(RequestExecutor::Error::decodingFailed(error.what()));
            }
        },
        [base, userID, ingestionID, executor, timeProvider](const std::vector<DebugEventWithMetadata>& events,
                                                           bool shouldSample) -> SendResult {
            // An empty batch counts as sent without a request, which SendDirectEvents meets when
            // sampling drops the whole batch.
            if (events.empty()) return {};
            IngestionRequest body{userID, timeProvider._time().timeIntervalSince1970(), events, shouldSample};
            const auto url = appending(base, {"v2", "public", "apps", ingestionID, "events"});
            auto result = executor.syncExecute(url, RequestExecutor::HTTPMethod::post,
                                               {{"should_sample", shouldSample ? "true" : "false"}},
                                               [body] { return eventsJSONEncoder().encode(body); });
            if (!result) return std::unexpected(result.error());
            return {};
        },
    };
}

}  // namespace tinglet
