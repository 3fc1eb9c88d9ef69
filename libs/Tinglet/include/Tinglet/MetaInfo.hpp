#pragma once
// The facts about the locale, the application bundle and the device that
// every event carries as meta entries, read through small interfaces so
// that tests can supply their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Brasko/PlatformName.hpp"
#include "Tinglet/ThrowingOperation.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UUID.hpp"

namespace tinglet {

struct MockableLocale {
    std::function<std::optional<std::string>()> regionCode;
    std::function<std::string()> identifier;
    /// The auto-updating current locale.
    static MockableLocale live();
};

struct MockableBundle {
    std::function<std::optional<std::string>()> shortVersion;
    std::function<std::optional<std::int64_t>()> buildNumber;
    /// Over a bundle's information dictionary.
    static MockableBundle over(std::shared_ptr<platform::Bundle> bundle);
};

struct MockableDevice {
    std::function<brasko::PlatformName()> platformName;
    std::function<std::string()> systemVersion;
    static MockableDevice live();
};

/// A base-10 integer: optional sign, digits only, within range; else none.
std::optional<std::int64_t> parseBuildNumber(std::string_view text);

/// "region", "locale", "device", "os_version", "app_version",
/// "app_build_number" and "process_id", each read anew at every call.
InfoProviders metaInfoProviders(MockableLocale locale, MockableBundle bundle, MockableDevice device,
                                platform::UUID processID);

}  // namespace tinglet
