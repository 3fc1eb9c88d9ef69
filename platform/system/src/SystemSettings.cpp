/*
 * Applies device settings given as a text key and value. applySystemSetting finds the branch for
 * the key, checks the value where it has a fixed form, and passes it to the device profile or to
 * the tracking, attribution or telephony class. Checks come before changes, so a refused value
 * leaves the settings as they were and returns false with a message in error. The helpers above it
 * do the parsing and demand that the whole text fits.
 */
#include "platform/system/SystemSettings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/system/AdServicesAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/system/TrackingManager.hpp"

namespace platform::system {
namespace {

std::optional<long> integer(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "12a" fails although from_chars reads 12 from it.
    // Empty text, a leading plus sign or space, and numbers too large for long fail as well.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<TrackingAuthorizationStatus> trackingStatus(std::string_view text) {
    if (text == "not_determined") return TrackingAuthorizationStatus::notDetermined;
    if (text == "restricted") return TrackingAuthorizationStatus::restricted;
    if (text == "denied") return TrackingAuthorizationStatus::denied;
    if (text == "authorized") return TrackingAuthorizationStatus::authorized;
    if (auto raw = integer(text); raw && *raw >= 0) return static_cast<TrackingAuthorizationStatus>(*raw);
    return std::nullopt;
}

// A language tag as the device's settings hold one: a language of two or
// three letters, then subtags of letters and digits ("de", "de-DE",
// "zh-Hans-CN"; an underscore reads as a hyphen).
bool isLanguageTag(std::string_view text) {
    // For "zh-Hans-CN" the subtags start at 0, 3 and 8, and the next start of 11 lies past the
    // length of 10 and ends the loop. start may equal the length so that a trailing hyphen, as in
    // "de-", yields an empty subtag and is refused.
    std::size_t start = 0;
    for (int part = 0; start <= text.size(); ++part) {
        const std::size_t end = std::min(text.find_first_of("-_", start), text.size());
        const auto subtag = text.substr(start, end - start);
        const bool letters = std::all_of(subtag.begin(), subtag.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        const bool alphanumeric = std::all_of(subtag.begin(), subtag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (part == 0 ? !letters || subtag.size() < 2 || subtag.size() > 3 : !alphanumeric || subtag.empty() || subtag.size() > 8)
            return false;
        start = end + 1;
    }
    return true;
}

// Wants integers separated by single dots, in any number: "16" and "16.1.2" pass. In "16." the
// last start equals the length, so dot == start refuses it, as it does for "16..1".
bool isVersion(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        if (dot == start || !integer(text.substr(start, dot - start))) return false;
        start = dot + 1;
    }
    return true;
}

}  // namespace

bool applySystemSetting(std::string_view key, std::string_view value, std::string& error) {
    if (key == "system_version") {
        // The comma operator assigns the message first and then makes false the returned value;
        // the other refusals use the same form.
        if (!isVersion(value)) return error = "system_version must look like 16.1", false;
        setOperatingSystemVersion(value);
    } else if (key == "tracking_status" || key == "tracking_answer") {
        auto status = trackingStatus(value);
        if (!status) return error = std::string(key) + ": unknown tracking status " + std::string(value), false;
        // tracking_status changes the status at once, while tracking_answer only sets what a later
        // prompt will answer by default.
        if (key == "tracking_status") TrackingManager::setTrackingAuthorizationStatus(*status);
        else TrackingManager::setDefaultPromptAnswer(*status);
    } else if (key == "advertising_identifier") {
        updateDeviceProfile([&](DeviceProfile& p) { p.advertisingIdentifier = std::string(value); });
    } else if (key == "identifier_for_vendor") {
        updateDeviceProfile([&](DeviceProfile& p) {
            // The word none removes the identifier, so it cannot be stored as a literal value;
            // attribution_token treats it the same way.
            p.identifierForVendor = value == "none" ? std::nullopt : std::optional<std::string>(value);
        });
    } else if (key == "attribution_token") {
        AdServicesAttribution::setAttributionToken(value == "none" ? std::nullopt
                                                                   : std::optional<std::string>(value));
    } else if (key == "attribution_error") {
        auto code = integer(value);
        if (!code) return error = "attribution_error must be an integer", false;
        AdServicesAttribution::setAttributionError(*code);
    } else if (key == "phone_number") {
        Telephony::setOwnNumber(std::string(value));
    } else if (key == "telephony") {
        if (value != "yes" && value != "no") return error = "telephony must be yes or no", false;
        Telephony::setCanPlaceCalls(value == "yes");
    } else if (key == "time_zone") {
        // The zone is built only to see whether the name is known; the profile keeps the text
        // itself.
        if (!TimeZone::make(value)) return error = "time_zone: unknown time zone " + std::string(value), false;
        updateDeviceProfile([&](DeviceProfile& p) { p.timeZoneIdentifier = std::string(value); });
    } else if (key == "language") {
        // The device's language and region: the first of the preferred
        // languages ("de-DE") and the locale ("de_DE").
        if (!isLanguageTag(value)) return error = "language must be a language tag such as de-DE", false;
        // Either separator is accepted and each copy gets its own: "de_DE" is stored as the
        // language "de-DE" and the locale "de_DE". The list of preferred languages is replaced,
        // not extended.
        std::string tag(value), locale(value);
        std::replace(tag.begin(), tag.end(), '_', '-');
        std::replace(locale.begin(), locale.end(), '-', '_');
        updateDeviceProfile([&](DeviceProfile& p) {
            p.preferredLanguages = {tag};
            p.localeIdentifier = locale;
        });
    } else if (key == "receipt") {
        // The build's store receipt: a TestFlight build carries a sandbox
        // receipt, an App Store build a production one, a build run from
        // the developer's machine none.
        std::string path;
        if (value == "sandbox") {
            path = "/private/var/containers/Bundle/Application/Quorvo.app/StoreKit/sandboxReceipt";
        } else if (value == "production") {
            path = "/private/var/containers/Bundle/Application/Quorvo.app/StoreKit/receipt";
        } else if (value != "none") {
            return error = "receipt must be sandbox, production or none", false;
        }
        // none takes neither path branch above and so clears a path stored earlier.
        updateDeviceProfile([&](DeviceProfile& p) { p.appStoreReceiptPath = path; });
    } else if (key == "screen") {
        // WIDTHxHEIGHT in points, as a smaller or larger phone has it.
        const auto x = value.find('x');
        // "390x844" splits at index 3 into 390 and 844. Without an x both numbers are nullopt and
        // the range check refuses the value.
        const auto width = x == std::string_view::npos ? std::nullopt : integer(value.substr(0, x));
        const auto height = x == std::string_view::npos ? std::nullopt : integer(value.substr(x + 1));
        // Width and height have different lower bounds, so "844x390" is refused for its height.
        // The null checks come first because the comparisons read the numbers.
        if (!width || !height || *width < 320 || *height < 480 || *width > 1366 || *height > 1366)
            return error = "screen must be WIDTHxHEIGHT in points, from 320x480 to 1366x1366", false;
        updateDeviceProfile([&](DeviceProfile& p) {
            p.screenWidth = double(*width);
            p.screenHeight = double(*height);
        });
    } else {
        return error = "unknown device setting: " + std::string(key), false;
    }
    return true;
}

}  // namespace platform::system
