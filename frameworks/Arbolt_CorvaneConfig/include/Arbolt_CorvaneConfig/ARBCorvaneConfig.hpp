#pragma once
// The remote-configuration client. At start-up it gives the application a
// configuration (a JSON object) and a track id, the configuration group
// that the service assigned to this installation:
//  - a first-time installation asks the service for an assignment ("/"),
//    after waiting (0.1 s ticks, up to the update's time-out) for the
//    attribution SDK's data;
//  - an installation with a track id refreshes from the configuration list
//    at `configsListUrl` (entry of the sub track id, else of the track id,
//    else "DEFAULT"), revalidated with If-Modified-Since;
//  - a failure falls back to the saved or the default configuration, and a
//    first-time failure is reported ("/missed") until the service answers 200;
//  - a saved configuration that fails the application's JSON schema is
//    replaced by the default one and reported once ("/invalid");
//  - a redistribution ("/redistribute") assigns a sub track id.
// Answers are cached by URL (ARBCorvaneCache); configurations pass through
// targeting (ARBTargeting.hpp) before they are saved.
//
// Threading: create it and call it on the main thread and keep one client
// per process for the whole run (asynchronous steps hold it weakly, so a
// released client drops pending completions). URL-session completions do
// their cache work on the session's queue and hand every decision to the
// main queue; completions run there.
//
//   auto client = ARBCorvaneConfig::make({.apiKey = key, .apiSecret = secret, .defaultConfig = defaults,
//                                         .configsListUrl = listUrl, .adjustLDTrackToken = "abc123"});
//   client->updateWithTimeout(6.0, [](auto trackId, auto config) { ... });
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Arbolt_CorvaneConfig/ARBCorvaneCache.hpp"
#include "Arbolt_CorvaneConfig/ARBCorvaneStorage.hpp"
#include "Arbolt_CorvaneConfig/ARBTaskCompletionSource.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLResponse.hpp"
#include "platform/net/URLSession.hpp"

namespace arbolt {

/// The requests of the client: 0 "/" (assignment), 1 "/missed", 2 the
/// configuration list, 3 "/invalid", 4 "/redistribute".
enum ARBCorvaneRequestType : int {
    kCorvaneRequestAssignment = 0,
    kCorvaneRequestMissed = 1,
    kCorvaneRequestConfigsList = 2,
    kCorvaneRequestInvalid = 3,
    kCorvaneRequestRedistribute = 4,
};

/// States of a handled configuration: 0 the list had no entry (the saved
/// one stays), 1 received, 2 the default was forced.
enum ARBCorvaneConfigState : int {
    kCorvaneConfigStateKept = 0,
    kCorvaneConfigStateReceived = 1,
    kCorvaneConfigStateForced = 2,
};

/// Form fields in order (keys and values as text, encoded when sent).
using ARBFormFields = std::vector<std::pair<std::string, std::string>>;

class ARBCorvaneConfig : public std::enable_shared_from_this<ARBCorvaneConfig> {
public:
    using Completion = std::function<void(std::optional<std::string> trackId, std::optional<ARBConfig> config)>;

    struct Parameters {
        std::string apiKey;
        std::string apiSecret;
        ARBConfig defaultConfig;
        bool oldUser = false;  // the installation predates the framework
        std::optional<platform::URL> configsListUrl;  // nothing: every list refresh fails
        std::optional<ARBConfig> configValidationSchema;
        std::optional<std::string> adjustLDTrackToken;
        std::optional<std::string> adjustSubLDTrackToken;
        std::optional<platform::URL> baseUrl;  // nothing: defaultBaseURL()
    };

    // Keys of the standard user defaults.
    static constexpr std::string_view kInformAboutDefaultKey = "ARBCorvaneConfigInformAboutDefaultSettingsKey";
    static constexpr std::string_view kVersionKey = "ARBCorvaneConfigVersionSettingsKey";
    static constexpr std::string_view kStateKey = "ARBCorvaneConfigStateSettingsKey";
    static constexpr std::string_view kRegionKey = "ARBCorvaneRegionKey";
    static constexpr std::string_view kConfigStorageKey = "ARBCorvaneConfigStorage";
    static constexpr std::string_view kTrackIdKey = "ARBCorvaneConfigStorageTrackId";
    static constexpr std::string_view kSubTrackIdKey = "ARBCorvaneConfigStorageSubTrackId";
    static constexpr std::string_view kMissedReasonKey = "ARBCorvaneConfigMissedReason";
    static constexpr std::string_view kCacheDirectoryName = "ARBCorvaneConfig";
    static constexpr std::string_view kRegionHeader = "GEOIP2-ISO-REGION";
    static constexpr double kRequestTimeout = 30;

    /// The framework bundle's "CFBundleShortVersionString", else "2.6.0".
    static std::string sdkVersion();
    /// The service's base URL of this build (a build setting).
    static platform::URL defaultBaseURL();
    /// Builds the client (the initialisation steps: storages, the old-user
    /// default track id, the track id handed to the attribution set-up).
    static std::shared_ptr<ARBCorvaneConfig> make(Parameters parameters);

    // The application's operations.

    /// Starts the update process, or joins the running one (whose time-out
    /// then stays). The time-out bounds only the wait for attribution data.
    void updateWithTimeout(double timeout, Completion completion);
    void updateWithCompletion(Completion completion) { updateWithTimeout(0, std::move(completion)); }
    /// Asks for a sub track id with extra form fields; waits for a running update.
    void redistributeWith(const ARBFormFields& fields, Completion completion);
    void forceDefaultConfigIfNotReady() { forceDefaultConfigIfNotReadyNewUpdateStarted(false); }
    void forceDefaultConfigIfNotReadyNewUpdateStarted(bool newUpdateStarted);
    std::optional<std::string> cachedTrackId() const { return savedLDTrackID(); }
    std::optional<ARBConfig> cachedConfig() { return savedConfig(); }
    /// Forgets the track ids, the configuration and the missed reason; the
    /// next update is a first-time one.
    void clearStorage();

    // Readers.

    /// The stored configuration; the default one (and an "/invalid" report)
    /// when it fails the schema.
    std::optional<ARBConfig> savedConfig();
    std::optional<std::string> savedLDTrackID() const;
    std::optional<std::string> savedSubLDTrackID() const;

    // Requests.

    /// Nothing for a type outside 0 to 4.
    std::optional<platform::URLRequest> baseCorvaneRequestWithType(int type, const ARBFormFields& customFields = {});
    ARBFormFields deviceContextDictionaryWithType(int type) const;
    static std::optional<platform::Date> lastModifiedDateFromResponse(const platform::net::HTTPURLResponse& response);
    /// The process's HTTP-date formatter (RFC 1123, "en_US", GMT).
    static const platform::DateFormatter& dateFormatter();
    /// "application/x-www-form-urlencoded" text: every byte outside
    /// A-Z a-z 0-9 - . _ ~ percent-encoded in keys and values.
    static std::string formText(const ARBFormFields& fields);

    // Steps of the update process (public for the framework's tests).

    void startCongfigUpdateProcessWithTimeout(double timeout);
    void loadConfigWithType(int type, const ARBFormFields& marketingAttribution = {});
    void updatedConfigWithLDTrackID(const std::string& trackId, const std::optional<std::string>& subTrackId,
                                    const std::optional<ARBConfig>& savedConfig);
    void handleConfigReceived(const ARBConfig& config, const std::optional<std::string>& trackId, int state,
                              int requestType);
    void forceDefaultConfigWithTrackID(const std::optional<std::string>& trackId,
                                       const std::optional<ARBConfig>& savedConfig);
    void informAboutDefault();
    void addMissedInfo(std::int64_t code, const std::string& errorDescription, double seconds,
                       const platform::JSONObject& customInfo);
    ARBConfig targetedConfigFrom(const ARBConfig& config) const;
    void informAboutInvalidConfigSchemaWith(const std::vector<std::string>& reasons);
    void reportLDTrackToAdjust(const std::string& trackId) const;
    void reportSubLDTrackToAdjust(const std::string& subTrackId) const;

    // State (readable and writable, as the application may tune it).

    bool loadingInformDefault = false;
    bool loadingInformInvalidConfigSchema = false;
    bool isServerInformedAboutInvalidConfigSchema = false;
    double adjustTimeout = 0;
    std::optional<std::string> deferredDeeplink;
    std::string apiKey;
    std::string apiSecret;
    ARBConfig defaultConfig;
    std::optional<ARBConfig> configValidationSchema;
    std::optional<platform::URL> configsListUrl;
    std::shared_ptr<IARBCorvaneStorage> configStorage;
    std::shared_ptr<IARBCorvaneTrackStorage> trackIdStorage;
    std::shared_ptr<IARBCorvaneTrackStorage> subTrackIdStorage;
    std::shared_ptr<ARBCorvaneCache> cache;
    std::shared_ptr<platform::net::URLSession> urlSession;
    std::shared_ptr<ARBTaskCompletionSource> loadingTaskSource;
    std::shared_ptr<ARBTaskCompletionSource> redistributeTaskSource;
    std::shared_ptr<IARBCorvaneStorage> missedReasonStorage;
    std::optional<platform::Date> startLoadDate;
    platform::URL baseUrl;
    std::optional<std::string> adjustLDTrackToken;
    std::optional<std::string> adjustSubLDTrackToken;
    std::shared_ptr<platform::Timer> timeoutTimer;

    /// Use make().
    explicit ARBCorvaneConfig(Parameters parameters);

private:
    struct Answer {
        std::optional<platform::JSONNode> json;
        std::optional<platform::Error> error;
        std::optional<platform::net::HTTPURLResponse> response;
        std::optional<platform::Data> data;
    };
    using AnswerHandler = std::function<void(ARBCorvaneConfig&, Answer)>;

    void initialise(bool oldUser);
    void startAttributionWait();
    /// Sends a request whose body (types 0, 2, 4) is cached and parsed on
    /// the session's queue; `decide` runs on the main queue.
    void sendReadingAnswer(platform::URLRequest request, int type, AnswerHandler decide);
    /// Sends a report (types 1, 3); `done` gets success on the main queue.
    void sendReport(platform::URLRequest request, std::function<void(ARBCorvaneConfig&, bool)> done);
    void handleAssignmentAnswer(int type, const Answer& answer);
    void handleListAnswer(const Answer& answer, const std::string& trackId, const std::optional<std::string>& subTrackId,
                          const std::optional<ARBConfig>& savedConfig);
    void completeWithSavedValues(const Completion& completion, bool redistribution, const char* logFormat);
};

}  // namespace arbolt
