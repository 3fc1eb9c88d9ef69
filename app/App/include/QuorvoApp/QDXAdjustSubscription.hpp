#pragma once
// The subscription-attribution reporter: sends the store receipt, with the
// device, app and attribution facts, to the subscription-attribution service
// that works with the attribution SDK ("<endpoint>/adjust/event/add", a
// form-encoded POST) on one URL session, retrying a failed report up to ten
// times at once. It
// also keeps the install's attribution track id under "ldtrackid_storage"
// and hands it to the attribution SDK as the session parameter "ldtrackid".
//
//   QDXAdjustSubscriptionService::shared()->configureWithAPIKey(key);
//   QDXAdjustSubscriptionService::shared()->sendReceipt([](bool ok, std::optional<platform::Error> e) {...});
//
// Completions and every retry decision run on the main queue.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace platform::net {
class URLSession;
}  // namespace platform::net

namespace quorvo::app {

/// The reporter's errors: domain "adjust.subscription", the message under
/// the localized-description key.
namespace qdx {
inline constexpr std::string_view errorDomain = "adjust.subscription";
platform::Error errorWithCode(long code, std::string description);
/// -1 "Invalid Receipt Data"
platform::Error invalidReceiptError();
/// -2 "Invalid Adjust Data"
platform::Error invalidAdjustDataError();
/// -3 "Failed To Send Data"
platform::Error failedToSendDataError();
/// -4 "Invalid API key. Use method configureWithAPIKey:"
platform::Error invalidAPIKeyError();
}  // namespace qdx

/// Device and app facts; each is computed once per process (a platform
/// reset forgets them, as a new process would).
class QDXDevice {
public:
    static std::string bundleIdentifier();
    /// The short version string.
    static std::string appVersion();
    /// The bundle version (build number).
    static std::string appBuildVersion();
    /// The device's model name without spaces.
    static std::string deviceType();
    /// "hw.machine".
    static std::string modelIdentifier();
    /// "hw.model".
    static std::string internalModelIdentifier();
    static std::string osName() { return "iOS"; }
    static std::string osVersion();
    /// "kern.osversion".
    static std::string osBuild();

    /// The named kernel value as text, read anew; on failure logs the message
    /// followed by " (" and the error number and ")", and answers nothing.
    static std::optional<std::string> readSysctlbByNameString(std::string_view name, std::string_view errorLog);

    QDXDevice() = delete;
};

/// A snapshot of the facts, taken when the shared instance is created; every
/// text is "" when its source gives nothing.
class QDXDeviceInfo {
public:
    static std::shared_ptr<QDXDeviceInfo> shared();
    QDXDeviceInfo();

    std::string bundeIdentifier;
    std::string appVersion;  // the build number
    std::string appVersionShort;
    std::string languageCode;
    std::string countryCode;
    std::string deviceType;
    std::string deviceName;  // "hw.machine"
    std::string deviceManufacturer;
    std::string osBuild;
    std::string osVersion;
    std::string osName;
    std::string hardwareName;  // "hw.model"
    std::string timeZone;
    std::string idfa;
    std::string idfv;
    std::string carrierName;
    std::string carrierISO;

    /// Asked of the advertising-identifier manager on every read.
    bool isTrackingEnabled() const;
    /// "<QDXDeviceInfo: 0x...>" and one "name=value" line per fact.
    std::string description() const;
};

/// Ordered text parameters (a report's form fields keep this order).
using QDXParameters = std::vector<std::pair<std::string, std::string>>;

class QDXAdjustData {
public:
    /// The attribution parameters; nothing (after the log line "Could not
    /// fetch adjust data") while the attribution SDK has not started or lacks
    /// its configuration or activity state.
    static std::optional<QDXParameters> adjustDataParameters();
    /// Sets the text under the key, only when it is not empty.
    static void setString(QDXParameters& parameters, std::string_view value, std::string_view key);
    /// Sets a non-negative integer as decimal text; negatives are ignored.
    static void setInt(QDXParameters& parameters, std::int64_t value, std::string_view key);

    QDXAdjustData() = delete;
};

/// The install's attribution track id.
class QDXAdjustConfig {
public:
    /// What runs when the class is loaded, before the application starts:
    /// a valid stored track id goes to the attribution SDK.
    static void load();
    /// A valid id goes to the SDK and is stored (and flushed); otherwise logs
    /// "Invalid TrackIDValue".
    static void setupAndSaveTrackIDValue(const std::optional<std::string>& trackID);
    static std::optional<std::string> getCurrentTrackIDValue();
    /// Present and not empty.
    static bool isValidTrackIDValue(const std::optional<std::string>& trackID);
    static void setupAdjustTrackIDValue(const std::string& trackID);
    static void writeToStorageTrackIDValue(const std::string& trackID);
    static std::optional<std::string> readFromStorageTrackIDValue();

    QDXAdjustConfig() = delete;
};

class QDXAdjustSubscriptionService : public std::enable_shared_from_this<QDXAdjustSubscriptionService> {
public:
    using Completion = std::function<void(bool success, std::optional<platform::Error> error)>;

    static constexpr std::string_view eventPath = "adjust/event/add";
    static constexpr std::string_view subscriptionVersion = "2.0.1";
    static constexpr std::int64_t maxAttempts = 10;
    static constexpr double requestTimeout = 120;
    /// The main bundle's information key of the service's base URL; without
    /// it the built-in default below is used.
    static constexpr std::string_view endpointInfoKey = "AdjustSubscriptionURL";
    static constexpr std::string_view defaultEndpoint = "https://subscription.adjust.com";

    static std::shared_ptr<QDXAdjustSubscriptionService> shared();

    std::string APIKey;
    std::string endpointURLString;
    /// Attempts made so far by the report that made the latest attempt
    /// (each report counts its own, so concurrent reports each get ten).
    std::int64_t attemtCounter = 0;

    /// Stores the key and the default endpoint.
    void configureWithAPIKey(std::string key);
    void configureWithAPIKey(std::string key, std::string endpoint);
    void sendReceipt(Completion completion);

    /// The form body: each key and value percent-encoded (query characters
    /// without ":#[]@!$&'()*+,;="), joined "key=value" with "&".
    static std::string formEncoded(const QDXParameters& parameters);

private:
    /// Attempt `number` (from 1) of one report; each report counts its own.
    void attempt(std::shared_ptr<const QDXParameters> parameters, Completion completion, std::int64_t number);
    /// The reporter's URL session (default configuration), made on first use.
    std::shared_ptr<platform::net::URLSession> session();

    std::mutex sessionMutex_;
    std::shared_ptr<platform::net::URLSession> session_;
};

}  // namespace quorvo::app
