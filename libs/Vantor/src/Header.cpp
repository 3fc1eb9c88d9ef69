/*
 * Computes the identification headers of a request and writes query parameters into its URL.
 * addIdentificationHeaders walks the header list in order, asks headerValue for each value and
 * adds those that exist and are valid. An absent value means the header is left out, not sent
 * empty. encodeURL works apart from this, rebuilding the URL from its components.
 */
#include "Vantor/Header.hpp"

#include <fmt/format.h>

#include "Vantor/MalformedUrl.hpp"
#include "Vantor/VantorError.hpp"
#include "Vantor/VantorLogger.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLQueryItem.hpp"

namespace vantor::VantorImplementation {

namespace {

using Pair = std::optional<std::pair<std::string, std::string>>;

Pair named(Header header, std::string value) {
    return std::pair{std::string(platform::rawValue(header)), std::move(value)};
}

// Passes absence on, so an unknown region or bundle version produces no header at all.
Pair namedIfPresent(Header header, const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return named(header, *value);
}

// Without a production address or a base address to compare, the answer is false, which makes
// headerValue withhold the staff secret.
bool goesToProduction(const Environment& environment) {
    return environment.productionBaseURL && environment.baseURL &&
           environment.baseURL() == *environment.productionBaseURL;
}

}  // namespace

// Built on the first call from the enum's case table, whose order becomes the order in which
// headers are added. The array size must keep step with that table: a case beyond the 23rd would
// not be copied and so not sent.
const std::array<Header, 23>& allHeaders() {
    static const std::array<Header, 23> headers = [] {
        std::array<Header, 23> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = platform::RawRepresentable<Header>::cases[i].first;
        return all;
    }();
    return headers;
}

// Gives the name and value, or nullopt when the header does not apply. The coroutine holds
// environment by reference, so the caller must keep it alive until the task finishes. Device facts
// are awaited because they are read on the main actor in the live device.
platform::Task<Pair> headerValue(Header header, const Environment& environment) {
    switch (header) {
        case Header::ADID:
            co_return named(header, environment.adid());
        case Header::locale:
            co_return named(header, environment.locale.identifier);
        case Header::region:
            co_return namedIfPresent(header, environment.locale.regionCode);
        case Header::language:
            co_return namedIfPresent(header, environment.locale.languageCode);
        case Header::iosVersion:
            co_return named(header, co_await environment.device.systemVersion());
        case Header::platform:
            co_return named(header, co_await environment.device.systemName());
        case Header::deviceManufacturer:
            co_return named(header, "Apple");
        case Header::deviceModel:
            co_return namedIfPresent(header, co_await environment.device.platform());
        case Header::deviceType:
            co_return named(header, co_await environment.device.model());
        case Header::zntIdentifier:
            co_return named(header, environment.zntID);
        case Header::buildNumber:
            // Without a bundle there is no version to report, so this header and the next are
            // omitted.
            co_return namedIfPresent(header, environment.xbundle ? environment.xbundle->bundleVersion() : std::nullopt);
        case Header::buildVersion:
            co_return namedIfPresent(header, environment.xbundle ? environment.xbundle->shortVersion() : std::nullopt);
        case Header::isOldUser:
            co_return named(header, environment.installedBeforeNimbl ? "true" : "false");
        case Header::environment: {
            // Only a bundle that reports debug counts as Development; a missing bundle is reported
            // as Production.
            const bool debug =
                environment.xbundle && environment.xbundle->environment() == xbundle::XBundle::Environment::debug;
            co_return named(header, debug ? "Development" : "Production");
        }
        case Header::userDefaultsID:
            co_return named(header, environment.userDefaultsID);
        case Header::keychainID:
            co_return named(header, environment.keychainID);
        case Header::keychainUserDefaultsID:
            co_return named(header, environment.keychainUserDefaultsID);
        case Header::notBackuppableKeychainFileID:
            co_return named(header, environment.notBackuppableKeychainFileID);
        case Header::IDFA:
            co_return named(header, environment.advertisingIdentifier());
        case Header::IDFV:
            co_return namedIfPresent(header, co_await environment.device.identifierForVendor());
        case Header::lastSettingHash:
            // The callback is asked anew for each request, so a hash stored after the client was
            // built is still picked up.
            co_return namedIfPresent(header, environment.lastSettingsHash ? environment.lastSettingsHash()
                                                                          : std::nullopt);
        case Header::settingsResponseVersion:
            co_return named(header, "v2");
        case Header::wrenletSecret:
            // The staff secret never leaves for an endpoint other than production.
            if (!goesToProduction(environment)) co_return std::nullopt;
            // Even for production the header is omitted when no secret is available.
            co_return namedIfPresent(header, Environment::secret(environment.wrenletSecret));
    }
    co_return std::nullopt;
}

platform::Task<void> addIdentificationHeaders(platform::URLRequest& request, const Environment& environment) {
    for (Header header : allHeaders()) {
        // Values are computed one at a time, so the headers keep the list's order although some
        // need a hop to the main actor.
        auto computing = headerValue(header, environment);
        auto value = co_await computing;
        if (!value) continue;
        // A value from outside (the backend's settings hash, device facts)
        // with a line break or NUL would add header lines of its own.
        if (!platform::URLRequest::isValidHeaderValue(value->second)) {
            vantorLogger().error(fmt::format("The header {} was left out: its value holds a line break or NUL",
                                             value->first));
            // A bad value costs its own header and not the request. makeVantorRequest is stricter
            // with headers given by its caller and throws.
            continue;
        }
        request.addValue(value->second, value->first);
    }
}

// Puts the parameters into the request's URL as its query. The request must already have a URL.
// Items replace the query as a whole and follow the map's order, so b=2 and a=1 come out as
// a=1&b=2. The names and values are passed unescaped, leaving the escaping to the components.
void encodeURL(platform::URLRequest& request, const std::map<std::string, std::string>& parameters) {
    if (!request.url()) {
        vantorLogger().fault(fmt::format("The URLRequest does not contain a URL: {}", request.description()));
    }
    const platform::URL& url = *request.url();
    auto components = platform::URLComponents::make(url, false);
    std::optional<platform::URL> encoded;
    if (components) {
        std::vector<platform::URLQueryItem> items;
        items.reserve(parameters.size());
        for (const auto& [name, value] : parameters) items.push_back(platform::URLQueryItem{name, value});
        components->setQueryItems(std::move(items));
        encoded = components->url();
    }
    // Covers both ways to fail, a URL that cannot be split and components that cannot be joined.
    // The request still has its old URL when this throws.
    if (!encoded) {
        throw VantorError::invalidRequest(std::make_exception_ptr(MalformedUrl::failedToExtractComponents(url)));
    }
    request.setURL(std::move(encoded));
}

}  // namespace vantor::VantorImplementation
