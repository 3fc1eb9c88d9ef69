#pragma once
// What every request to the makers' backend says about the application, the
// device, the user's locale and identifiers, and where it goes. Values fixed
// for the run are plain members; the rest are callables asked afresh for
// every request, so a new endpoint override, a newly cached settings hash or
// a granted advertising identifier reaches the next request.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "XBundle/XBundle.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor::VantorImplementation {

struct Environment {
    struct UserLocale {
        std::string identifier;
        std::optional<std::string> languageCode;
        std::optional<std::string> regionCode;

        /// The device's current locale.
        static UserLocale current();
    };

    /// Device facts, each read on the main thread at every call.
    struct Device {
        std::function<platform::Task<std::string>()> systemVersion;
        std::function<platform::Task<std::string>()> systemName;
        std::function<platform::Task<std::optional<std::string>>()> platform;
        std::function<platform::Task<std::string>()> model;
        std::function<platform::Task<std::optional<std::string>>()> identifierForVendor;

        /// The current device, each fact read on the main thread.
        static Device live();
    };

    std::shared_ptr<const xbundle::XBundle> xbundle;
    std::string zntID;
    std::function<std::string()> advertisingIdentifier;
    Device device;
    UserLocale locale;
    std::function<platform::URL()> baseURL;
    std::string userDefaultsID;
    std::string keychainID;
    std::string keychainUserDefaultsID;
    std::string notBackuppableKeychainFileID;
    bool installedBeforeNimbl = false;
    std::function<std::string()> adid;
    std::function<std::optional<std::string>()> lastSettingsHash;
    /// The staff-simulator secret; an empty text is none (see `secret`).
    std::optional<std::string> wrenletSecret;
    /// The production endpoint. The staff secret goes only to it, never to a
    /// developer's endpoint override.
    std::optional<platform::URL> productionBaseURL;

    /// An empty secret is no secret.
    static std::optional<std::string> secret(std::optional<std::string> text) {
        if (text && text->empty()) return std::nullopt;
        return text;
    }

    /// The device's advertising identifier as UUID text; the zero UUID when
    /// the system gives none or something that is no identifier.
    static std::string liveAdvertisingIdentifier();
};

}  // namespace vantor::VantorImplementation
