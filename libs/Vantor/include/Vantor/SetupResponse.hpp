#pragma once
// The setup answer of the makers' backend as the client keeps it: the
// settings (typed, special and mirrored), the user, the legal notification
// flags, and the optional settings hash and settings addresses.
//
//     {"settings": {...}, "me": {...}, "legal_notifications": {...},
//      "settings_hash": "...", "default_settings_url": "...", "overrides_url": "..."}
//
// The three optional members are omitted when none and read as none when
// absent or null; other keys are ignored. Members are read in this order and
// the first failure is thrown unchanged.
#include <optional>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Vantor/SettingsMirror.hpp"
#include "Vantor/SetupResponseFields.hpp"
#include "Vantor/SetupResponseSettings.hpp"
#include "Vantor/SpecialSettings.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

template <VantorSettings AppSettings>
class SetupResponse {
public:
    using Settings = SetupResponseSettings<AppSettings>;
    using Keys = SetupResponseFields::Keys;

    SetupResponse(Settings settings, std::optional<VantorModels::User> user,
                  std::optional<VantorModels::LegalNotifications> legalNotifications,
                  std::optional<std::string> settingsHash = std::nullopt,
                  std::optional<platform::URL> defaultSettingsURL = std::nullopt,
                  std::optional<platform::URL> overridesURL = std::nullopt)
        : settings_(std::move(settings)),
          fields_(std::move(user), std::move(legalNotifications), std::move(settingsHash), std::move(defaultSettingsURL),
                  std::move(overridesURL)) {}

    SetupResponse(Settings settings, SetupResponseFields fields)
        : settings_(std::move(settings)), fields_(std::move(fields)) {}

    /// The default setup response: the given application settings, the
    /// placeholder special settings and user, both notification flags false,
    /// and as mirror the application JSON with the special settings' JSON set
    /// over it (JSON null when either is not an object). Never fails.
    static SetupResponse makeDefault(AppSettings appSettings, const brasko::JSONValue& appSettingsJSON,
                                     bool isBaselineUser, bool isWrenletDevice,
                                     VantorModels::SpecialSettings::Experiments experiments,
                                     std::optional<std::string> settingsHash = std::nullopt,
                                     std::optional<platform::URL> defaultSettingsURL = std::nullopt,
                                     std::optional<platform::URL> overridesURL = std::nullopt) {
        auto specialSettings =
            VantorModels::SpecialSettings::placeholder(isBaselineUser, isWrenletDevice, std::move(experiments));
        brasko::JSONValue mirror = detail::defaultSettingsMirror(appSettingsJSON, specialSettings);
        return SetupResponse(Settings(std::move(appSettings), std::move(specialSettings), std::move(mirror)),
                             SetupResponseFields::placeholder(std::move(settingsHash), std::move(defaultSettingsURL),
                                                              std::move(overridesURL)));
    }

    const Settings& settings() const noexcept { return settings_; }
    const std::optional<VantorModels::User>& user() const noexcept { return fields_.user(); }
    const std::optional<VantorModels::LegalNotifications>& legalNotifications() const noexcept {
        return fields_.legalNotifications();
    }
    const std::optional<std::string>& settingsHash() const noexcept { return fields_.settingsHash(); }
    const std::optional<platform::URL>& defaultSettingsURL() const noexcept { return fields_.defaultSettingsURL(); }
    const std::optional<platform::URL>& overridesURL() const noexcept { return fields_.overridesURL(); }

    /// The fields the developer menu's value browser lists (the settings as
    /// their JSON form).
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("settings", settings().asJSONValue())("user", user())("settingsHash", settingsHash())(
            "defaultSettingsURL", defaultSettingsURL())("overridesURL", overridesURL());
    }
    /// Everything but the settings.
    const SetupResponseFields& fields() const noexcept { return fields_; }

    static SetupResponse decode(platform::Decoder& decoder) {
        auto container = decoder.container();
        Settings settings = container.template decode<Settings>(Keys::settings);
        return SetupResponse(std::move(settings), SetupResponseFields::decode(container));
    }

    void encode(platform::Encoder& encoder) const
        requires platform::Encodable<AppSettings>
    {
        auto container = encoder.container();
        container.encode(Keys::settings, settings_);
        fields_.encode(container);
    }

    friend bool operator==(const SetupResponse& a, const SetupResponse& b) {
        return a.settings_ == b.settings_ && a.fields_ == b.fields_;
    }

private:
    Settings settings_;
    SetupResponseFields fields_;
};

}  // namespace vantor
