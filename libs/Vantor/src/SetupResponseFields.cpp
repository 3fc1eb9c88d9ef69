/*
 * Holds the optional parts of a setup response and moves them to and from JSON. Both decode and
 * encode work on a keyed container supplied by the caller, so these fields can share one JSON
 * object with others. The URL members go through the helpers in URLCoding, which check the text
 * when reading.
 */
#include "Vantor/SetupResponseFields.hpp"

#include "URLCoding.hpp"

namespace vantor {

SetupResponseFields::SetupResponseFields(std::optional<VantorModels::User> user,
                                         std::optional<VantorModels::LegalNotifications> legalNotifications,
                                         std::optional<std::string> settingsHash,
                                         std::optional<platform::URL> defaultSettingsURL,
                                         std::optional<platform::URL> overridesURL)
    : user_(std::move(user)),
      legalNotifications_(legalNotifications),
      settingsHash_(std::move(settingsHash)),
      defaultSettingsURL_(std::move(defaultSettingsURL)),
      overridesURL_(std::move(overridesURL)) {}

// The user gets fixed texts and both legal notification flags are false; only the hash and the two
// URLs come from the caller.
SetupResponseFields SetupResponseFields::placeholder(std::optional<std::string> settingsHash,
                                                     std::optional<platform::URL> defaultSettingsURL,
                                                     std::optional<platform::URL> overridesURL) {
    VantorModels::User user("id", VantorModels::PrivacyNotice("lastAcknowledgedVersion"),
                            VantorModels::TermsOfService("lastAcceptedVersion"));
    return SetupResponseFields(std::move(user), VantorModels::LegalNotifications(false, false),
                               std::move(settingsHash), std::move(defaultSettingsURL), std::move(overridesURL));
}

SetupResponseFields SetupResponseFields::decode(const platform::KeyedDecodingContainer& container) {
    // Braces make the reads run from top to bottom, so with several malformed members the first in
    // this order is the one reported. A missing or null URL gives none, while a present but
    // invalid one throws.
    return SetupResponseFields{container.decodeIfPresent<VantorModels::User>(Keys::user),
                               container.decodeIfPresent<VantorModels::LegalNotifications>(Keys::legalNotifications),
                               container.decodeIfPresent<std::string>(Keys::settingsHash),
                               detail::decodeURLIfPresent(container, Keys::defaultSettingsURL),
                               detail::decodeURLIfPresent(container, Keys::overridesURL)};
}

void SetupResponseFields::encode(platform::KeyedEncodingContainer& container) const {
    container.encode(Keys::user, user_);
    container.encode(Keys::legalNotifications, legalNotifications_);
    container.encode(Keys::settingsHash, settingsHash_);
    // An empty URL writes no member at all, and decodeURLIfPresent reads that absence back as
    // none.
    detail::encodeURL(container, Keys::defaultSettingsURL, defaultSettingsURL_);
    detail::encodeURL(container, Keys::overridesURL, overridesURL_);
}

}  // namespace vantor
