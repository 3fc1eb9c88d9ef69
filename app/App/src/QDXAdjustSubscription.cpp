/*
 * Sends the App Store receipt together with Adjust attribution data to a configurable endpoint.
 * configureWithAPIKey must come first; sendReceipt then checks the key, the receipt and the Adjust
 * data in that order, packs them into one form body and hands it to attempt, which posts it and
 * repeats on failure. The attribution data joins the device facts gathered by QDXDeviceInfo with
 * the running Adjust instance's settings and the stored track id. Problems found before sending
 * are reported at once on the caller's thread, while the outcome of the requests arrives on the
 * main queue.
 */
#include "QuorvoApp/QDXAdjustSubscription.hpp"

#include <fmt/core.h>

#include <cerrno>
#include <cstdio>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "Arbolt_DeviceInfo/ARBDevice.hpp"
#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/system/Sysctl.hpp"

namespace quorvo::app {

using platform::services::Adjust;

// --- Errors -----------------------------------------------------------------

namespace qdx {

// The description goes in under the localized-description key, where localizedDescription is
// normally looked up. The codes below are distinct, so a caller can tell the failures apart.
platform::Error errorWithCode(long code, std::string description) {
    return platform::Error(std::string(errorDomain), code,
                           {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(description))}});
}
platform::Error invalidReceiptError() { return errorWithCode(-1, "Invalid Receipt Data"); }
platform::Error invalidAdjustDataError() { return errorWithCode(-2, "Invalid Adjust Data"); }
platform::Error failedToSendDataError() { return errorWithCode(-3, "Failed To Send Data"); }
platform::Error invalidAPIKeyError() { return errorWithCode(-4, "Invalid API key. Use method configureWithAPIKey:"); }

}  // namespace qdx

// --- Device facts -------------------------------------------------------------

namespace {

std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// Removes ordinary spaces only: "a b c" becomes "abc", while tabs and other white space stay.
std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The three kernel values, read once per process (a platform reset forgets
// them with the device).
struct KernelFacts {
    // These initialisers run when the struct is built. A value that cannot be read becomes an
    // empty string, which setString later leaves out of the report.
    std::string machine = orEmpty(QDXDevice::readSysctlbByNameString("hw.machine", "Failed to obtain hw.machine"));
    std::string model = orEmpty(QDXDevice::readSysctlbByNameString("hw.model", "Failed to obtain hw.model"));
    std::string osVersion =
        orEmpty(QDXDevice::readSysctlbByNameString("kern.osversion", "Failed to obtain kern.osversion"));
};

platform::SharedInstance<KernelFacts> kernelFacts("QuorvoApp.QDXDevice.kernelFacts");
platform::SharedInstance<QDXDeviceInfo> sharedDeviceInfo("QuorvoApp.QDXDeviceInfo");
platform::SharedInstance<QDXAdjustSubscriptionService> sharedService("QuorvoApp.QDXAdjustSubscriptionService");

std::shared_ptr<KernelFacts> kernel() {
    return kernelFacts.get([] { return std::make_shared<KernelFacts>(); });
}

}  // namespace

std::string QDXDevice::bundleIdentifier() { return orEmpty(arbolt::ARBDevice::bundleIdentifier()); }
std::string QDXDevice::appVersion() { return orEmpty(arbolt::ARBDevice::appVersion()); }
std::string QDXDevice::appBuildVersion() { return orEmpty(arbolt::ARBDevice::buildVersion()); }
std::string QDXDevice::deviceType() { return withoutSpaces(orEmpty(arbolt::ARBDevice::deviceType())); }
std::string QDXDevice::osVersion() { return orEmpty(arbolt::ARBDevice::osVersion()); }
std::string QDXDevice::modelIdentifier() { return kernel()->machine; }
std::string QDXDevice::internalModelIdentifier() { return kernel()->model; }
std::string QDXDevice::osBuild() { return kernel()->osVersion; }

// Asks twice: the first call, without a buffer, gives the size, and the second fills a buffer of
// that size. The text "iPhone14,2" is reported as 11 bytes with its closing zero and comes back as
// 10 characters.
std::optional<std::string> QDXDevice::readSysctlbByNameString(std::string_view name, std::string_view errorLog) {
    std::size_t size = 0;
    if (platform::system::sysctlbyname(name, nullptr, &size) != 0) {
        platform::console::print(fmt::format("{} ({})", errorLog, errno));
        return std::nullopt;
    }
    std::string value(size, '\0');
    if (platform::system::sysctlbyname(name, value.data(), &size) != 0) {
        platform::console::print(fmt::format("{} ({})", errorLog, errno));
        return std::nullopt;
    }
    // The second call may change size. Taking the smaller number keeps resize from adding bytes
    // that were not read.
    value.resize(std::min(size, value.size()));
    // Cuts at the first zero byte, so the C string's terminator does not end up in the report.
    if (const auto zero = value.find('\0'); zero != std::string::npos) value.resize(zero);
    return value;
}

std::shared_ptr<QDXDeviceInfo> QDXDeviceInfo::shared() {
    return sharedDeviceInfo.get([] { return std::make_shared<QDXDeviceInfo>(); });
}

// Takes a snapshot of the device when built. Note the pairing: appVersion holds the build number
// and appVersionShort the version string, and the report's app_version and app_version_short
// follow it.
QDXDeviceInfo::QDXDeviceInfo()
    : bundeIdentifier(QDXDevice::bundleIdentifier()),
      appVersion(QDXDevice::appBuildVersion()),
      appVersionShort(QDXDevice::appVersion()),
      languageCode(orEmpty(arbolt::ARBDevice::languageCode())),
      countryCode(orEmpty(arbolt::ARBDevice::countryCode())),
      deviceType(QDXDevice::deviceType()),
      deviceName(QDXDevice::modelIdentifier()),
      deviceManufacturer("Apple"),
      osBuild(QDXDevice::osBuild()),
      osVersion(QDXDevice::osVersion()),
      osName(QDXDevice::osName()),
      hardwareName(QDXDevice::internalModelIdentifier()),
      timeZone(orEmpty(arbolt::ARBDevice::timeZoneIdentifier())),
      idfa(platform::uppercased(arbolt::UIDevice::idfa())),
      idfv(platform::uppercased(orEmpty(arbolt::UIDevice::idfv()))),
      carrierName(orEmpty(arbolt::UIDevice::carrierName())),
      carrierISO(orEmpty(arbolt::UIDevice::carrierISO())) {}

// Asked anew on each call, unlike the string members, which are filled in the constructor.
bool QDXDeviceInfo::isTrackingEnabled() const { return arbolt::UIDevice::isAdvertisingTrackingEnabled(); }

std::string QDXDeviceInfo::description() const {
    std::string text = fmt::format("<QDXDeviceInfo: {}>\n", static_cast<const void*>(this));
    // Holds pointers to the members, so the strings are not copied just to be printed. The
    // tracking state is a computed value and is added after the loop.
    const std::pair<const char*, const std::string*> facts[] = {
        {"bundeIdentifier", &bundeIdentifier}, {"appVersion", &appVersion},       {"appVersionShort", &appVersionShort},
        {"languageCode", &languageCode},       {"countryCode", &countryCode},     {"deviceType", &deviceType},
        {"deviceName", &deviceName},           {"deviceManufacturer", &deviceManufacturer},
        {"osBuild", &osBuild},                 {"osVersion", &osVersion},         {"osName", &osName},
        {"hardwareName", &hardwareName},       {"timeZone", &timeZone},           {"idfa", &idfa},
        {"idfv", &idfv},                       {"carrierName", &carrierName},     {"carrierISO", &carrierISO},
    };
    for (const auto& [name, value] : facts) text += fmt::format("{}={}\n", name, *value);
    text += fmt::format("isTrackingEnabled={}\n", isTrackingEnabled() ? 1 : 0);
    return text;
}

// --- Attribution parameters -------------------------------------------------

void QDXAdjustData::setString(QDXParameters& parameters, std::string_view value, std::string_view key) {
    // An empty value changes nothing: no empty entry is added, and a value already stored under
    // the key stays.
    if (value.empty()) return;
    // Replacing in place keeps each key single and the order stable: setting "a" to "3" in a=1,
    // b=2 gives a=3, b=2.
    for (auto& [k, v] : parameters) {
        if (k == key) {
            v = std::string(value);
            return;
        }
    }
    parameters.emplace_back(std::string(key), std::string(value));
}

void QDXAdjustData::setInt(QDXParameters& parameters, std::int64_t value, std::string_view key) {
    // A negative number stands for no value and is left out. Zero is kept and written as "0", so
    // disabled tracking is reported and not omitted.
    if (value < 0) return;
    setString(parameters, std::to_string(value), key);
}

std::optional<QDXParameters> QDXAdjustData::adjustDataParameters() {
    const auto instance = Adjust::runningInstance();
    // The activity state is not read below, but it must exist, as must the config. Otherwise the
    // caller gets nothing, and sendReceipt ends with code -2.
    if (!instance || !instance->config || !instance->activityState) {
        platform::console::print("Could not fetch adjust data");
        return std::nullopt;
    }
    const auto info = QDXDeviceInfo::shared();
    QDXParameters parameters;
    setString(parameters, info->idfa, "idfa");
    setString(parameters, info->idfv, "idfv");
    setInt(parameters, info->isTrackingEnabled() ? 1 : 0, "tracking_enabled");
    setString(parameters, info->bundeIdentifier, "bundle_id");
    setString(parameters, info->appVersion, "app_version");
    setString(parameters, info->appVersionShort, "app_version_short");
    setString(parameters, info->deviceType, "device_type");
    setString(parameters, info->deviceName, "device_name");
    setString(parameters, info->osName, "os_name");
    setString(parameters, info->osVersion, "os_version");
    setString(parameters, info->languageCode, "language");
    setString(parameters, info->countryCode, "country");
    setString(parameters, info->hardwareName, "hardware_name");
    setString(parameters, instance->config->appToken, "app_token");
    setString(parameters, instance->config->environment, "environment");
    return parameters;
}

// --- Track id -----------------------------------------------------------------

void QDXAdjustConfig::load() {
    // Puts a track id kept from an earlier run back into Adjust's session parameters. It needs no
    // saving, since it was just read from storage.
    const auto stored = readFromStorageTrackIDValue();
    if (isValidTrackIDValue(stored)) setupAdjustTrackIDValue(*stored);
}

bool QDXAdjustConfig::isValidTrackIDValue(const std::optional<std::string>& trackID) {
    return trackID && !trackID->empty();
}

void QDXAdjustConfig::setupAndSaveTrackIDValue(const std::optional<std::string>& trackID) {
    // A missing or empty id is refused here, and the stored one stays as it is.
    if (!isValidTrackIDValue(trackID)) {
        platform::console::print("Invalid TrackIDValue");
        return;
    }
    // The framework's track-id set-up does both steps on the same key and
    // parameter, and flushes the defaults.
    arbolt::ARBAdjustConfig::setupAndSave(*trackID);
}

std::optional<std::string> QDXAdjustConfig::getCurrentTrackIDValue() { return readFromStorageTrackIDValue(); }

// Affects only Adjust's session parameters; storage is the task of writeToStorageTrackIDValue.
void QDXAdjustConfig::setupAdjustTrackIDValue(const std::string& trackID) {
    Adjust::addSessionCallbackParameter(std::string(arbolt::ARBAdjustConfig::kTrackIdParameter), trackID);
}

void QDXAdjustConfig::writeToStorageTrackIDValue(const std::string& trackID) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList(trackID), arbolt::ARBAdjustConfig::kTrackIdStorageKey);
    defaults->synchronize();
}

std::optional<std::string> QDXAdjustConfig::readFromStorageTrackIDValue() {
    return arbolt::ARBAdjustConfig::currentTrackId();
}

// --- Reports --------------------------------------------------------------------

std::shared_ptr<QDXAdjustSubscriptionService> QDXAdjustSubscriptionService::shared() {
    return sharedService.get([] { return std::make_shared<QDXAdjustSubscriptionService>(); });
}

// A text under the endpoint key in the main bundle replaces the default endpoint. A missing entry
// or one of another type leaves the default in use.
void QDXAdjustSubscriptionService::configureWithAPIKey(std::string key) {
    std::string endpoint(defaultEndpoint);
    if (const auto* value = platform::Bundle::main()->object(endpointInfoKey); value && value->stringValue()) {
        endpoint = *value->stringValue();
    }
    configureWithAPIKey(std::move(key), std::move(endpoint));
}

// The two values take effect at different times: sendReceipt copies the key into the parameters
// once, while each attempt reads the endpoint afresh, so a change between retries moves only the
// address.
void QDXAdjustSubscriptionService::configureWithAPIKey(std::string key, std::string endpoint) {
    APIKey = std::move(key);
    endpointURLString = std::move(endpoint);
}

std::string QDXAdjustSubscriptionService::formEncoded(const QDXParameters& parameters) {
    // These characters are allowed in a query but have a meaning in a form body. Base64 text may
    // hold "+", which a form decoder reads as a space, and "=", which separates key from value.
    // With them removed, a=x+y and b=1=2 are sent as a=x%2By&b=1%3D2.
    static const auto allowed = platform::URLCharacterSet::urlQueryAllowed().removing(":#[]@!$&'()*+,;=");
    // Text that is not UTF-8 cannot be escaped; it is sent as the empty text.
    auto escape = [](const std::string& text) { return platform::addingPercentEncoding(text, allowed).value_or(""); };
    std::string body;
    for (const auto& [key, value] : parameters) {
        // After the first pair the body holds at least its "=", so this test puts a separator
        // before each later pair and none at the front.
        if (!body.empty()) body += '&';
        body += escape(key);
        body += '=';
        body += escape(value);
    }
    return body;
}

// Each early return calls the completion once with its own code: -4 for an empty key, -1 for the
// receipt, -2 for the Adjust data.
void QDXAdjustSubscriptionService::sendReceipt(Completion completion) {
    if (APIKey.empty()) {
        completion(false, qdx::invalidAPIKeyError());
        return;
    }
    std::optional<platform::Data> receipt;
    if (const auto url = platform::Bundle::main()->appStoreReceiptURL()) {
        try {
            receipt = platform::dataContentsOf(*url);
        } catch (const platform::Error&) {
            // An unreadable file is treated like a missing one. Together with an empty file, both
            // end in the same invalid-receipt error below.
            receipt.reset();
        }
    }
    if (!receipt || receipt->isEmpty()) {
        completion(false, qdx::invalidReceiptError());
        return;
    }
    auto adjust = QDXAdjustData::adjustDataParameters();
    if (!adjust) {
        completion(false, qdx::invalidAdjustDataError());
        return;
    }
    platform::JSONObject adjustObject;
    for (const auto& [key, value] : *adjust) adjustObject.set(key, platform::JSONNode(value));
    if (const auto trackID = QDXAdjustConfig::getCurrentTrackIDValue()) {
        adjustObject.set("ldtrackid", platform::JSONNode(*trackID));
    }
    // The attribution data is nested: the pairs become a JSON object, that becomes Base64, and the
    // result is a single form value which formEncoded escapes once more.
    const auto adjustData =
        platform::JSONSerialization::data(platform::JSONNode::object(std::move(adjustObject))).base64EncodedString();

    // Built once and shared by all attempts, so a retry sends the same receipt and data without
    // gathering them again.
    auto parameters = std::make_shared<QDXParameters>(QDXParameters{
        {"receipt_data", receipt->base64EncodedString()},
        {"adjust_data", adjustData},
        {"adjust_client_sdk", Adjust::sdkVersion()},
        {"api_key", APIKey},
        {"adjust_subscription_version", std::string(subscriptionVersion)},
    });
    attempt(std::move(parameters), std::move(completion), 1);
}

std::shared_ptr<platform::net::URLSession> QDXAdjustSubscriptionService::session() {
    // The lock covers both the test and the creation, so callers on different threads get the same
    // session.
    std::lock_guard lock(sessionMutex_);
    if (!session_) {
        session_ = platform::net::URLSession::make(platform::net::URLSessionConfiguration::defaultConfiguration());
    }
    return session_;
}

void QDXAdjustSubscriptionService::attempt(std::shared_ptr<const QDXParameters> parameters, Completion completion,
                                           std::int64_t number) {
    // This member only shows the latest attempt. The retry decision uses the captured number, so
    // two sendReceipt calls running together do not disturb each other's count.
    attemtCounter = number;
    platform::console::print("[AdjustAnalytics] start request");

    // Decides what follows an attempt. If maxAttempts were 3, failures of 1 and 2 would start 2
    // and 3 at once, and a failure of 3 would report code -3. The strong self keeps the service
    // alive until the completion has been called.
    auto finish = [self = shared_from_this(), parameters, completion, number](bool success) {
        // Posting to the main queue also means a retry starts after the current attempt has
        // returned, even when finish is called directly for a bad URL, so attempts do not nest on
        // the stack.
        platform::DispatchQueue::main().async([self, parameters, completion, success, number] {
            if (success) {
                completion(true, std::nullopt);
            } else if (number < maxAttempts) {
                platform::console::print(fmt::format("[AdjustAnalytics] failed request attempt # {}", number));
                self->attempt(parameters, completion, number + 1);
            } else {
                platform::console::print("[AdjustAnalytics] failed all request attempts");
                completion(false, qdx::failedToSendDataError());
            }
        });
    };

    // The slash is added here, so the endpoint should be configured without one at its end.
    const auto url = platform::URL::make(fmt::format("{}/{}", endpointURLString, eventPath));
    if (!url) {
        // An endpoint that makes no URL fails as a request without a reply.
        platform::console::print("[AdjustAnalytics] failed request with statusCode: -1");
        finish(false);
        return;
    }
    platform::URLRequest request(*url, platform::URLRequest::CachePolicy::reloadIgnoringLocalCacheData,
                                 requestTimeout);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(platform::Data::fromString(formEncoded(*parameters)));

    session()
        ->dataTask(std::move(request),
                   [finish](std::optional<platform::Data>, std::optional<platform::net::HTTPURLResponse> response,
                            std::optional<platform::Error> error) {
                       // Only status 200 without an error counts as success. Another 2xx status,
                       // such as 204, is a failure and leads to a retry.
                       const bool success = !error && response && response->statusCode() == 200;
                       if (success) {
                           platform::console::print("[AdjustAnalytics] finish request with success");
                       } else {
                           platform::console::print(fmt::format("[AdjustAnalytics] failed request with statusCode: {}",
                                                                response ? response->statusCode() : -1));
                       }
                       finish(success);
                   })
        ->resume();
}

}  // namespace quorvo::app
