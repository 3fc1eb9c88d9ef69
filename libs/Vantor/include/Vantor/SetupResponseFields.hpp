#pragma once
// The members that a setup response and its cached part without application
// settings share besides their settings: the user, the legal notification
// flags, the settings hash and the two settings addresses. Both read and
// write them with the same keys, after "settings". Every one of them may be
// absent: an answer without the user or the flags is read whole, and what it
// lacks reads as none.
#include <optional>
#include <string>
#include <string_view>

#include "Vantor/LegalNotifications.hpp"
#include "Vantor/User.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

class SetupResponseFields {
public:
    struct Keys {
        static constexpr std::string_view settings = "settings";
        static constexpr std::string_view user = "me";
        static constexpr std::string_view legalNotifications = "legal_notifications";
        static constexpr std::string_view settingsHash = "settings_hash";
        static constexpr std::string_view defaultSettingsURL = "default_settings_url";
        static constexpr std::string_view overridesURL = "overrides_url";
    };

    SetupResponseFields(std::optional<VantorModels::User> user,
                        std::optional<VantorModels::LegalNotifications> legalNotifications,
                        std::optional<std::string> settingsHash, std::optional<platform::URL> defaultSettingsURL,
                        std::optional<platform::URL> overridesURL);

    /// The placeholder user ("id", acknowledged "lastAcknowledgedVersion",
    /// accepted "lastAcceptedVersion"), both notification flags false, and
    /// the given hash and addresses.
    static SetupResponseFields placeholder(std::optional<std::string> settingsHash,
                                           std::optional<platform::URL> defaultSettingsURL,
                                           std::optional<platform::URL> overridesURL);

    const std::optional<VantorModels::User>& user() const noexcept { return user_; }
    const std::optional<VantorModels::LegalNotifications>& legalNotifications() const noexcept {
        return legalNotifications_;
    }
    const std::optional<std::string>& settingsHash() const noexcept { return settingsHash_; }
    const std::optional<platform::URL>& defaultSettingsURL() const noexcept { return defaultSettingsURL_; }
    const std::optional<platform::URL>& overridesURL() const noexcept { return overridesURL_; }

    /// Reads "me", "legal_notifications", then the three other members, in
    /// this order; a member that is absent or null gives none, one of the
    /// wrong kind fails the decode.
    static SetupResponseFields decode(const platform::KeyedDecodingContainer& container);
    /// Writes the same keys, each only when present.
    void encode(platform::KeyedEncodingContainer& container) const;

    friend bool operator==(const SetupResponseFields&, const SetupResponseFields&) = default;

private:
    std::optional<VantorModels::User> user_;
    std::optional<VantorModels::LegalNotifications> legalNotifications_;
    std::optional<std::string> settingsHash_;
    std::optional<platform::URL> defaultSettingsURL_;
    std::optional<platform::URL> overridesURL_;
};

}  // namespace vantor
