#pragma once
// Locales (the platform's Locale) over ICU. `Locale::current()` and the
// preferred languages come from the device profile, never from the host.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Locale {
public:
    /// `Locale(identifier:)`; the identifier is kept as given ("en_US", "en-US").
    explicit Locale(std::string identifier);

    /// The device's locale at the time of the call.
    static Locale current();
    /// A locale that follows the device's locale whenever it is read.
    static Locale autoupdatingCurrent();
    /// The device's preferred languages, most preferred first ("en-US").
    static std::vector<std::string> preferredLanguages();

    /// The identifier (for an autoupdating locale, the device's current one).
    std::string identifier() const;
    bool isAutoupdating() const noexcept { return autoupdating_; }

    std::optional<std::string> languageCode() const;
    /// The region subtag ("US"), if the identifier has one.
    std::optional<std::string> regionCode() const;
    std::optional<std::string> scriptCode() const;

    struct Region {
        std::string identifier;
    };
    /// The region (the spelling of newer systems); the same subtag as regionCode.
    std::optional<Region> region() const;

    /// `localizedString(forRegionCode:)`: "Germany" for "DE" in English;
    /// nothing for a code without a name.
    std::optional<std::string> localizedStringForRegionCode(std::string_view code) const;
    /// `localizedString(forLanguageCode:)`: "German" for "de" in English.
    std::optional<std::string> localizedStringForLanguageCode(std::string_view code) const;
    /// `localizedString(forIdentifier:)`: "English (United States)".
    std::optional<std::string> localizedStringForIdentifier(std::string_view identifier) const;

    /// The locale's decimal and grouping separators ("." and "," in en_US).
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;

    /// The identifier in ICU's canonical form ("en_US").
    std::string icuIdentifier() const;

    friend bool operator==(const Locale& a, const Locale& b) {
        return a.autoupdating_ == b.autoupdating_ && (a.autoupdating_ || a.identifier_ == b.identifier_);
    }

private:
    struct Autoupdating {};
    explicit Locale(Autoupdating);
    std::string identifier_;
    bool autoupdating_ = false;
};

}  // namespace platform
