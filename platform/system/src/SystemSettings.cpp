#include "platform/system/SystemSettings.hpp"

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
        if (!isVersion(value)) return error = "system_version must look like 16.1", false;
        setOperatingSystemVersion(value);
    } else if (key == "tracking_status" || key == "tracking_answer") {
        auto status = trackingStatus(value);
        if (!status) return error = std::string(key) + ": unknown tracking status " + std::string(value), false;
        if (key == "tracking_status") TrackingManager::setTrackingAuthorizationStatus(*status);
        else TrackingManager::setDefaultPromptAnswer(*status);
    } else if (key == "advertising_identifier") {
        updateDeviceProfile([&](DeviceProfile& p) { p.advertisingIdentifier = std::string(value); });
    } else if (key == "identifier_for_vendor") {
        updateDeviceProfile([&](DeviceProfile& p) {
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
        if (!TimeZone::make(value)) return error = "time_zone: unknown time zone " + std::string(value), false;
        updateDeviceProfile([&](DeviceProfile& p) { p.timeZoneIdentifier = std::string(value); });
    } else if (key == "screen") {
        // WIDTHxHEIGHT in points, as a smaller or larger phone has it.
        const auto x = value.find('x');
        const auto width = x == std::string_view::npos ? std::nullopt : integer(value.substr(0, x));
        const auto height = x == std::string_view::npos ? std::nullopt : integer(value.substr(x + 1));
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
