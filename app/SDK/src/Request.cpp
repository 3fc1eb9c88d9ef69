#include "QuorvoSDK/Request.hpp"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "QuorvoSDK/Redaction.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/ProcessEnvironment.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"
#include "platform/system/UtsName.hpp"

namespace quorvo::sdk {
namespace {

int majorVersion(std::string_view version) {
    int major = 0;
    std::from_chars(version.data(), version.data() + version.size(), major);
    return major;
}

// The current locale's region code: from 16 on the region's identifier,
// before that the region code; "US" when the locale names none.
std::string currentRegionCode(std::string_view systemVersion) {
    const platform::Locale locale = platform::Locale::current();
    std::optional<std::string> code;
    if (majorVersion(systemVersion) >= 16) {
        if (auto region = locale.region()) code = region->identifier;
    } else {
        code = locale.regionCode();
    }
    return code.value_or("US");
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The common headers as last worked out, with what they came from: every
// source is the device's profile or the main bundle (whose information does
// not change once read), so they stay right until either is replaced.
struct KeptHeaders {
    std::mutex mutex;
    std::uint64_t profileGeneration = 0;  // none worked out yet
    std::shared_ptr<platform::Bundle> bundle;
    Request::Headers headers;
};

KeptHeaders& keptHeaders() {
    // Never destroyed: a request may still be made while the process exits.
    static auto* kept = new KeptHeaders;
    return *kept;
}

Request::Headers commonHeaders(const platform::Bundle& bundle) {
    Request::Headers h;
    h["app_platform"] = "ios";
    if (const auto* version = bundle.object("CFBundleShortVersionString")) {
        if (const auto* text = version->stringValue()) h["app_version"] = *text;
    }
    if (auto identifier = bundle.bundleIdentifier()) h["app_identifier"] = *identifier;
    const auto languages = platform::Locale::preferredLanguages();
    if (!languages.empty()) h["app_language"] = platform::lowercased(languages.front());
    const auto& device = platform::system::Device::current();
    std::string systemVersion = device.systemVersion();
    const std::string region = currentRegionCode(systemVersion);
    h["app_country"] = platform::lowercased(region);
    h["Can-Consent"] = "1";
    h["app_timezone"] = platform::TimeZone::current().identifier();
    h["device_machine"] = Request::deviceMachine();
    h["device_system_version"] = std::move(systemVersion);
    h["device_system_name"] = device.systemName();
    // A fresh telephony information object for every change of the device.
    const platform::system::TelephonyNetworkInfo telephony;
    if (auto provider = telephony.subscriberCellularProvider()) {
        if (auto name = provider->carrierName()) h["device_carrier_name"] = *name;
        if (auto mcc = provider->mobileCountryCode()) h["device_carrier_mcc"] = *mcc;
        if (auto mnc = provider->mobileNetworkCode()) h["device_carrier_mnc"] = *mnc;
    }
    h["device_carrier_country"] = region;
    return h;
}

}  // namespace

std::shared_ptr<Request> Request::make(platform::URL url, Method method) {
    return std::make_shared<Request>(Private{}, std::move(url), method);
}

Request::Request(Private, platform::URL url, Method method)
    : headers(defaultHeaders()), method(method), url(std::move(url)) {}

std::string_view Request::rawValue(Method method) noexcept {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Put: return "PUT";
        case Method::Delete: return "DELETE";
    }
    return "GET";
}

Request::Headers Request::defaultHeaders() {
    // The generation first: a change made while the headers are worked out
    // leaves them tagged as older than the profile, so the next request
    // works them out again.
    const std::uint64_t generation = platform::deviceProfileGeneration();
    auto bundle = platform::Bundle::main();
    auto& kept = keptHeaders();
    {
        std::lock_guard lock(kept.mutex);
        if (kept.profileGeneration == generation && kept.bundle == bundle) return kept.headers;
    }
    Headers headers = commonHeaders(*bundle);
    std::lock_guard lock(kept.mutex);
    kept.profileGeneration = generation;
    kept.bundle = std::move(bundle);
    kept.headers = headers;
    return headers;
}

std::string Request::deviceMachine() {
    if (auto simulated = platform::system::environmentValue(platform::system::kSimulatorModelIdentifierKey)) {
        return *simulated;
    }
    platform::system::UtsName record;
    platform::system::uname(record);
    // All of the fixed-size field, with control characters (the trailing
    // zero bytes) removed from both ends.
    std::string_view field(record.machine.data(), record.machine.size());
    std::size_t begin = 0;
    std::size_t end = field.size();
    // Most of the field is zero padding: that goes eight bytes at a time.
    for (std::uint64_t word = 0; end >= sizeof word; end -= sizeof word) {
        std::memcpy(&word, field.data() + end - sizeof word, sizeof word);
        if (word != 0) break;
    }
    while (begin < end && isControl(static_cast<unsigned char>(field[begin]))) ++begin;
    while (end > begin && isControl(static_cast<unsigned char>(field[end - 1]))) --end;
    return std::string(field.substr(begin, end - begin));
}

void Request::startTimeoutTimer(std::function<void()> callback) {
    onTimeout = std::move(callback);
    if (timerTimeout) timerTimeout->invalidate();
    std::weak_ptr<Request> weak = weak_from_this();
    timerTimeout = platform::Timer::scheduledTimer(timeout, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->timerFired();
    });
}

void Request::timerFired() {
    auto keepAlive = shared_from_this();
    wasCancelled = true;
    auto running = task.lock();
    task.reset();
    if (running) running->cancel();
    if (auto callback = onTimeout) callback();
    disarmTimeout();
}

void Request::disarmTimeout() {
    onTimeout = nullptr;
    if (auto timer = std::move(timerTimeout)) timer->invalidate();
    timerTimeout.reset();
}

std::string Request::description() const {
    const std::string verb = method ? std::string(rawValue(*method)) : "nil";
    const std::string target = url ? redactSecrets(url->absoluteString()) : "url: nil";
    return "<QuorvoSDK.Request: " + verb + " " + target + ">";
}

}  // namespace quorvo::sdk
