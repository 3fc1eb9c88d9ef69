#pragma once
// The localisation service's SDK (Lokalise), a recording fake: the project
// identifier and SDK token it was given, the localisation type (release or
// pre-release texts), its replacement of the main bundle's lookup, and
// checks for updated texts. The texts the service offers are published by
// the test or the host, one set per localisation type; a check takes the set
// of the current type when it differs from the texts in use and answers, on
// the pool as the SDK does, whether it did. Once the main bundle is
// replaced, its lookups of the "Localizable" table answer with those texts
// first. No network. Calls go to the SDK call log ("Lokalise"), the token
// only as given or not. A reset forgets everything.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/BundleStrings.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::services {

class Lokalise {
public:
    enum class LocalizationType { release = 0, prerelease = 1 };

    static constexpr std::string_view errorDomain = "Lokalise";
    /// A check before the project identifier and token were set.
    static constexpr long errorNotConfigured = 1;

    static Lokalise& shared();

    void setProjectID(const std::string& projectID, const std::string& token);
    /// Installs the main-bundle replacement (once is enough; again does nothing new).
    void swizzleMainBundle();
    void setLocalizationType(LocalizationType type);
    LocalizationType localizationType() const;
    /// `checkForUpdates(completion:)`: whether new texts were taken, or an error.
    void checkForUpdates(std::function<void(bool updated, std::optional<Error> error)> completion);

    // What the app did, for tests and the host.
    std::optional<std::string> projectID() const;
    /// Whether a (non-empty) token was given; its text is never shown.
    bool hasToken() const;
    bool isMainBundleReplaced() const;
    int updateChecks() const;
    /// The texts in use (taken by the last check that found new ones).
    BundleStrings::Table currentTexts() const;

    /// The texts the service offers for a localisation type.
    void publish(LocalizationType type, BundleStrings::Table texts);

private:
    Lokalise() = default;
};

}  // namespace platform::services
