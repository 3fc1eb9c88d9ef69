/*
 * Builds a table of named providers that describe the running app as JSON: locale, device,
 * versions and process. The three Mockable types hold plain callables, so a test can pass fixed
 * answers where live() and over() ask the platform. metaInfoProviders() wraps those callables, and
 * nothing is looked up until a provider is called.
 */
#include "Tinglet/MetaInfo.hpp"

#include <charconv>

#include "Brasko/DeviceModel.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/system/Device.hpp"

namespace tinglet {

// Both callables ask for the current locale on each call, so a change of region while the app runs
// is picked up.
MockableLocale MockableLocale::live() {
    return MockableLocale{[] { return platform::Locale::autoupdatingCurrent().regionCode(); },
                          [] { return platform::Locale::autoupdatingCurrent().identifier(); }};
}

// Accepts an optional sign followed by ASCII digits only: "+42" gives 42 and "-7" gives -7, while
// "", "-", "1.2" and " 5" give nothing.
std::optional<std::int64_t> parseBuildNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    // std::from_chars takes a minus but not a plus, so only the minus is put back before the
    // digits.
    std::string digits = (negative ? "-" : "") + std::string(text.substr(start));
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits that do not fit in 64 bits end here: 9223372036854775807 passes and
    // 9223372036854775808 gives nothing.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The callables share ownership of the bundle, which therefore lives as long as they do. A null
// bundle, an absent key or a value that is not a string reads as no value.
MockableBundle MockableBundle::over(std::shared_ptr<platform::Bundle> bundle) {
    return MockableBundle{
        [bundle]() -> std::optional<std::string> {
            const auto* value = bundle ? bundle->object("CFBundleShortVersionString") : nullptr;
            if (!value || !value->stringValue()) return std::nullopt;
            return *value->stringValue();
        },
        [bundle]() -> std::optional<std::int64_t> {
            const auto* value = bundle ? bundle->object("CFBundleVersion") : nullptr;
            if (!value || !value->stringValue()) return std::nullopt;
            return parseBuildNumber(*value->stringValue());
        },
    };
}

MockableDevice MockableDevice::live() {
    return MockableDevice{[] { return brasko::platformName(); },
                          [] { return platform::system::Device::current().systemVersion(); }};
}

// Each provider captures its source by value, so the table may outlive the arguments. A missing
// region, version or build number becomes JSON null and its key stays in the table.
InfoProviders metaInfoProviders(MockableLocale locale, MockableBundle bundle, MockableDevice device,
                                platform::UUID processID) {
    using brasko::JSONValue;
    return InfoProviders{
        {"region",
         [locale] {
             auto region = locale.regionCode();
             return region ? JSONValue::string(*region) : JSONValue::null();
         }},
        {"locale", [locale] { return JSONValue::string(locale.identifier()); }},
        {"device", [device] { return JSONValue::string(std::string(brasko::rawValue(device.platformName()))); }},
        {"os_version", [device] { return JSONValue::string(device.systemVersion()); }},
        {"app_version",
         [bundle] {
             auto version = bundle.shortVersion();
             return version ? JSONValue::string(*version) : JSONValue::null();
         }},
        {"app_build_number",
         [bundle] {
             auto number = bundle.buildNumber();
             return number ? JSONValue::int_(*number) : JSONValue::null();
         }},
        {"process_id", [processID] { return JSONValue::string(processID.uuidString()); }},
    };
}

}  // namespace tinglet
