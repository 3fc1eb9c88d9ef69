#pragma once
// The 23 identification headers of every request to the makers' backend, in
// the order they are added, and where each value comes from. A header whose
// value is absent is left out. `encodeURL` puts query items into a request's
// URL, replacing any query it had.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Vantor/Environment.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace vantor::VantorImplementation {

enum class Header {
    ADID,
    locale,
    region,
    language,
    iosVersion,
    platform,
    deviceManufacturer,
    deviceModel,
    deviceType,
    zntIdentifier,
    buildNumber,
    buildVersion,
    isOldUser,
    environment,
    userDefaultsID,
    keychainID,
    keychainUserDefaultsID,
    notBackuppableKeychainFileID,
    IDFA,
    IDFV,
    lastSettingHash,
    settingsResponseVersion,
    wrenletSecret,
};

/// Every header, in the order they are added to a request.
const std::array<Header, 23>& allHeaders();

/// The header's name and value for this environment, or none when the
/// header is left out. Device facts are read anew at every call.
platform::Task<std::optional<std::pair<std::string, std::string>>> headerValue(Header header,
                                                                               const Environment& environment);

/// Adds every identification header to the request, one after the other, with
/// the add operation (a value under an existing name is joined after a comma).
platform::Task<void> addIdentificationHeaders(platform::URLRequest& request, const Environment& environment);

/// Replaces the query of the request's URL by one item per entry (percent-
/// encoded as query components). Throws VantorError::invalidRequest carrying
/// MalformedUrl::failedToExtractComponents when the URL cannot be split; a
/// request without a URL stops the process.
void encodeURL(platform::URLRequest& request, const std::map<std::string, std::string>& parameters);

}  // namespace vantor::VantorImplementation

template <>
struct platform::RawRepresentable<vantor::VantorImplementation::Header> {
    using H = vantor::VantorImplementation::Header;
    static constexpr std::array<std::pair<H, std::string_view>, 23> cases{{
        {H::ADID, "Adid"},
        {H::locale, "Locale"},
        {H::region, "Country"},
        {H::language, "Language"},
        {H::iosVersion, "OS-Version"},
        {H::platform, "Platform"},
        {H::deviceManufacturer, "Device-Manufacturer"},
        {H::deviceModel, "Device-Model"},
        {H::deviceType, "Device-Type"},
        {H::zntIdentifier, "Znt-Id"},
        {H::buildNumber, "Build-Number"},
        {H::buildVersion, "Build-Version"},
        {H::isOldUser, "Is-Old-User"},
        {H::environment, "Environment"},
        {H::userDefaultsID, "Userdefaults-Id"},
        {H::keychainID, "Keychain-Id"},
        {H::keychainUserDefaultsID, "Keychain-Userdefaults-Id"},
        {H::notBackuppableKeychainFileID, "Not-Backup-Keychain-File-Id"},
        {H::IDFA, "IDFA"},
        {H::IDFV, "IDFV"},
        {H::lastSettingHash, "Last-Settings-Hash"},
        {H::settingsResponseVersion, "settings-response-version"},
        {H::wrenletSecret, "Wrenlet-Secret"},
    }};
};
