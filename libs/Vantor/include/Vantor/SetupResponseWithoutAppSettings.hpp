#pragma once
// The cached setup response without its application settings: everything a
// setup answer carries except the typed application record. It decodes
// straight from the bytes of a setup answer (same keys as the response) and
// rebuilds a full response when given application settings and their mirror.
#include <optional>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Vantor/InternalSettings.hpp"
#include "Vantor/SettingsMirror.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseFields.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

template <VantorSettings AppSettings>
class SetupResponseWithoutAppSettings {
public:
    using InternalSettings = vantor::InternalSettings;
    using Keys = SetupResponseFields::Keys;

    SetupResponseWithoutAppSettings(InternalSettings settings, std::optional<VantorModels::User> user,
                                    std::optional<VantorModels::LegalNotifications> legalNotifications,
                                    std::optional<std::string> settingsHash = std::nullopt,
                                    std::optional<platform::URL> defaultSettingsURL = std::nullopt,
                                    std::optional<platform::URL> overridesURL = std::nullopt)
        : settings_(std::move(settings)),
          fields_(std::move(user), std::move(legalNotifications), std::move(settingsHash), std::move(defaultSettingsURL),
                  std::move(overridesURL)) {}

    SetupResponseWithoutAppSettings(InternalSettings settings, SetupResponseFields fields)
        : settings_(std::move(settings)), fields_(std::move(fields)) {}

    const InternalSettings& settings() const noexcept { return settings_; }
    const std::optional<VantorModels::User>& user() const noexcept { return fields_.user(); }
    const std::optional<VantorModels::LegalNotifications>& legalNotifications() const noexcept {
        return fields_.legalNotifications();
    }
    const std::optional<std::string>& settingsHash() const noexcept { return fields_.settingsHash(); }
    const std::optional<platform::URL>& defaultSettingsURL() const noexcept { return fields_.defaultSettingsURL(); }
    const std::optional<platform::URL>& overridesURL() const noexcept { return fields_.overridesURL(); }
    const SetupResponseFields& fields() const noexcept { return fields_; }

    /// The full response: the given application settings, the cached special
    /// settings, and as mirror the given application mirror with the special
    /// settings' JSON laid over it (a special entry wins; the result holds
    /// exactly the union of both key sets). The cached mirror does not enter
    /// it. Nothing is cached between calls.
    SetupResponse<AppSettings> setupResponse(const AppSettings& appSettings,
                                             const brasko::JSONValue& appSettingsAsJSONValue) const {
        brasko::JSONValue mirror = detail::rebuiltSettingsMirror(appSettingsAsJSONValue, settings_.specialSettings());
        return SetupResponse<AppSettings>(
            typename SetupResponse<AppSettings>::Settings(appSettings, settings_.specialSettings(), std::move(mirror)),
            fields_);
    }

    /// "settings" (special settings and mirror), then the members shared with
    /// the response, in order; the first failure is thrown unchanged.
    static SetupResponseWithoutAppSettings decode(platform::Decoder& decoder) {
        auto container = decoder.container();
        InternalSettings settings = container.template decode<InternalSettings>(Keys::settings);
        return SetupResponseWithoutAppSettings(std::move(settings), SetupResponseFields::decode(container));
    }

    void encode(platform::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(Keys::settings, settings_);
        fields_.encode(container);
    }

    friend bool operator==(const SetupResponseWithoutAppSettings& a, const SetupResponseWithoutAppSettings& b) {
        return a.settings_ == b.settings_ && a.fields_ == b.fields_;
    }

private:
    InternalSettings settings_;
    SetupResponseFields fields_;
};

}  // namespace vantor
