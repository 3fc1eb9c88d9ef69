#pragma once
// What one legal screen is about: which documents the user is asked to
// accept and in which versions (Kind), what the screen shows besides
// (Metadata), and the pair the screen receives.
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URL.hpp"

namespace zntlegal::LegalAcceptanceClient {  // NOLINT(readability-identifier-naming)

/// Versions are texts in the backend's form.
struct Kind {
    struct FirstAcceptance {
        std::string termsOfServiceVersion;
        std::string privacyPolicyVersion;
        friend bool operator==(const FirstAcceptance&, const FirstAcceptance&) = default;
    };
    struct TermsOfServiceUpdate {
        std::string fromVersion;
        std::string to;
        friend bool operator==(const TermsOfServiceUpdate&, const TermsOfServiceUpdate&) = default;
    };
    struct PrivacyPolicyUpdate {
        std::string fromVersion;
        std::string to;
        friend bool operator==(const PrivacyPolicyUpdate&, const PrivacyPolicyUpdate&) = default;
    };
    struct PrivacyPolicyAndTermsOfServicesUpdate {
        std::string fromPPVersion;
        std::string toPPVersion;
        std::string fromToSVersion;
        std::string toToSVersion;
        friend bool operator==(const PrivacyPolicyAndTermsOfServicesUpdate&,
                               const PrivacyPolicyAndTermsOfServicesUpdate&) = default;
    };

    /// In declaration order: the screen and the analytics branch on it.
    std::variant<FirstAcceptance, TermsOfServiceUpdate, PrivacyPolicyUpdate, PrivacyPolicyAndTermsOfServicesUpdate>
        value;

    static Kind firstAcceptance(std::string termsOfServiceVersion, std::string privacyPolicyVersion) {
        return {FirstAcceptance{std::move(termsOfServiceVersion), std::move(privacyPolicyVersion)}};
    }
    static Kind termsOfServiceUpdate(std::string fromVersion, std::string to) {
        return {TermsOfServiceUpdate{std::move(fromVersion), std::move(to)}};
    }
    static Kind privacyPolicyUpdate(std::string fromVersion, std::string to) {
        return {PrivacyPolicyUpdate{std::move(fromVersion), std::move(to)}};
    }
    static Kind privacyPolicyAndTermsOfServicesUpdate(std::string fromPPVersion, std::string toPPVersion,
                                                      std::string fromToSVersion, std::string toToSVersion) {
        return {PrivacyPolicyAndTermsOfServicesUpdate{std::move(fromPPVersion), std::move(toPPVersion),
                                                      std::move(fromToSVersion), std::move(toToSVersion)}};
    }

    /// Same case and equal versions in every position.
    friend bool operator==(const Kind&, const Kind&) = default;
};

struct Metadata {
    platform::URL privacyPolicyURL;
    std::optional<std::string> lastAcceptedPrivacyPolicyVersion;
    platform::URL termsOfServiceURL;
    platform::Date termsOfServiceEffectiveDate;
    /// The terms' prepared update message; absent when the backend sent none.
    std::optional<std::string> legalUpdateMessage;

    friend bool operator==(const Metadata&, const Metadata&) = default;
};

struct LegalAcceptance {
    Kind acceptanceKind;
    Metadata acceptanceMetadata;

    friend bool operator==(const LegalAcceptance&, const LegalAcceptance&) = default;
};

}  // namespace zntlegal::LegalAcceptanceClient
