/*
 * Gathers facts about the device, the app and the user's locale from the platform, mostly as
 * values computed on first read and then handed out as copies. A null result is kept like any
 * other, until a platform reset makes the facts forget their values. Some facts are built on
 * others, as the preferred language is on the preferred locale. Such reads must run one way only,
 * because a fact holds its own non-recursive lock while it computes. The receipt version and the
 * direct kernel read keep nothing.
 */
#include "Arbolt_DeviceInfo/ARBDevice.hpp"

#include <algorithm>

#include "LazyFact.hpp"
#include "SysctlReader.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/PKCS7Container.hpp"

namespace arbolt {

using detail::LazyFact;
using platform::Locale;
using Text = ARBDevice::Text;

// Each one-time fact is a function-local static, so that a first read from
// a static initialiser of another library finds it constructed.

namespace {

// A missing key and a value of another type, such as a number, both give null; nothing is
// converted to text.
Text infoText(std::string_view key) {
    const platform::PropertyList* value = platform::Bundle::main()->object(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

}  // namespace

Text ARBDevice::deviceType() {
    static LazyFact<Text> f([]() -> Text {
        std::string model = platform::system::Device::current().model();
        // Only the space character is removed, so "iPod touch" becomes "iPodtouch".
        std::erase(model, ' ');
        return model;
    });
    return f.get();
}

std::string ARBDevice::osName() { return "iOS"; }

Text ARBDevice::osVersion() {
    static LazyFact<Text> f([]() -> Text { return platform::system::Device::current().systemVersion(); });
    return f.get();
}

Text ARBDevice::deviceName() {
    // A failed read is not retried: the error line is printed once and null stays until a reset.
    // The other two kernel facts below work the same way.
    static LazyFact<Text> f([] { return readSysctlbByName("hw.machine", "Failed to obtain hw.machine"); });
    return f.get();
}

Text ARBDevice::hardwareName() {
    static LazyFact<Text> f([] { return readSysctlbByName("hw.model", "Failed to obtain hw.model"); });
    return f.get();
}

Text ARBDevice::osBuild() {
    static LazyFact<Text> f([] { return readSysctlbByName("kern.osversion", "Failed to obtain kern.osversion"); });
    return f.get();
}

Text ARBDevice::bundleIdentifier() {
    static LazyFact<Text> f([] { return platform::Bundle::main()->bundleIdentifier(); });
    return f.get();
}

Text ARBDevice::buildVersion() {
    static LazyFact<Text> f([] { return infoText("CFBundleVersion"); });
    return f.get();
}

Text ARBDevice::appVersion() {
    static LazyFact<Text> f([] { return infoText("CFBundleShortVersionString"); });
    return f.get();
}

Text ARBDevice::languageCode() {
    static LazyFact<Text> f([] { return Locale::current().languageCode(); });
    return f.get();
}

Text ARBDevice::countryCode() {
    static LazyFact<Text> f([] { return Locale::current().regionCode(); });
    return f.get();
}

Text ARBDevice::localeIdentifier() {
    static LazyFact<Text> f([]() -> Text { return Locale::current().identifier(); });
    return f.get();
}

Locale ARBDevice::preferredLocale() {
    static LazyFact<Locale> f([] {
        auto languages = Locale::preferredLanguages();
        // The emptiness check must come first, since front() on an empty list is undefined.
        return languages.empty() ? Locale::current() : Locale(languages.front());
    });
    return f.get();
}

Text ARBDevice::preferredLocaleIdentifier() {
    // Going through the cached locale keeps this identifier in step with preferredLocale(), even
    // if the language list has changed since.
    static LazyFact<Text> f([]() -> Text { return preferredLocale().identifier(); });
    return f.get();
}

Text ARBDevice::preferredLanguage() {
    static LazyFact<Text> f([]() -> Text {
        Locale locale = preferredLocale();
        std::string joined;
        // The braced list holds copies of both codes for the whole loop. "zh" and "Hans" give
        // "zh-Hans"; a lone code gets no dash, because one is added only after earlier text.
        for (const auto& part : {locale.languageCode(), locale.scriptCode()}) {
            if (!part) continue;
            if (!joined.empty()) joined += '-';
            joined += *part;
        }
        return joined;
    });
    return f.get();
}

Text ARBDevice::timeZone() {
    // The abbreviation depends on the date, so a process that runs on into daylight saving time
    // keeps the one it read first.
    static LazyFact<Text> f([] { return platform::TimeZone::current().abbreviation(platform::Date::now()); });
    return f.get();
}

Text ARBDevice::timeZoneIdentifier() {
    static LazyFact<Text> f([]() -> Text { return platform::TimeZone::current().identifier(); });
    return f.get();
}

// Each step that finds nothing ends in null. Nothing is cached, so a receipt that appears later is
// found by the next call.
Text ARBDevice::originalAppVersion() {
    auto url = platform::Bundle::main()->appStoreReceiptURL();
    if (!url) return std::nullopt;
    std::string path = url->path();
    if (!platform::FileManager::defaultManager()->fileExists(path)) return std::nullopt;
    platform::Data bytes;
    // The file can vanish or prove unreadable even after the existence check, so a read error also
    // becomes null instead of reaching the caller.
    try {
        bytes = platform::dataContentsOfFile(path);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
    auto container = platform::system::PKCS7Container::fromData(bytes.bytes());
    if (!container) return std::nullopt;
    auto info = container->receiptInfo();
    if (!info) return std::nullopt;
    return info->originalApplicationVersion;
}

// Each call reads again and can print again; the facts above call it inside their one-time
// computation to avoid that.
Text ARBDevice::readSysctlbByName(std::string_view name, std::string_view errorLog) {
    return detail::readSysctl(name, errorLog);
}

}  // namespace arbolt
