#pragma once
// The settings of a setup response, read three ways from the one settings
// object of the answer: the application's typed settings record, the special
// settings under the reserved keys, and a JSON mirror of the whole object
// from which any single entry can be read later by key.
//
// Encoded settings carry their mirror under "__raw_settings__", beside the
// application's keys and the reserved keys, so decoding them again gives the
// same mirror back.
#include <optional>
#include <string_view>

#include "Brasko/JSONValue.hpp"
#include "Vantor/RawSettingsCodingKeys.hpp"
#include "Vantor/SettingsMirror.hpp"
#include "Vantor/SpecialSettings.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/foundation/Coding.hpp"

namespace vantor {

template <VantorSettings AppSettings>
class SetupResponseSettings {
public:
    /// Stores the three members unchanged (the mirror is not filtered here).
    SetupResponseSettings(AppSettings appSettings, VantorModels::SpecialSettings specialSettings,
                          brasko::JSONValue asJSONValue)
        : appSettings_(std::move(appSettings)),
          specialSettings_(std::move(specialSettings)),
          asJSONValue_(std::move(asJSONValue)) {}

    const AppSettings& appSettings() const noexcept { return appSettings_; }
    const VantorModels::SpecialSettings& specialSettings() const noexcept { return specialSettings_; }
    /// The JSON mirror; an object for every value decoded or rebuilt.
    const brasko::JSONValue& asJSONValue() const noexcept { return asJSONValue_; }

    /// The mirror's entry under `key` read as a `T`: none when the key is
    /// absent; a present entry (null included) is encoded alone and decoded
    /// as `T`, and the errors of either step are thrown. A mirror that is
    /// not an object stops the process.
    template <class T>
        requires platform::Decodable<T>
    std::optional<T> value(std::string_view key) const {
        const brasko::JSONValue* entry = detail::mirrorEntry(asJSONValue_, key);
        if (!entry) return std::nullopt;
        return entry->template decode<T>();
    }

    /// The special settings, then the application's settings, then the
    /// mirror, each read from the same object; the first failure is thrown
    /// unchanged.
    static SetupResponseSettings decode(platform::Decoder& decoder) {
        VantorModels::SpecialSettings specialSettings = VantorModels::SpecialSettings::decode(decoder);
        AppSettings appSettings = platform::Coding<AppSettings>::decode(decoder);
        brasko::JSONValue mirror = detail::readSettingsMirror(decoder);
        return SetupResponseSettings(std::move(appSettings), std::move(specialSettings), std::move(mirror));
    }

    /// One object: the application's keys, the thirteen reserved keys, then
    /// "__raw_settings__" holding the mirror.
    void encode(platform::Encoder& encoder) const
        requires platform::Encodable<AppSettings>
    {
        platform::Coding<AppSettings>::encode(appSettings_, encoder);
        specialSettings_.encode(encoder);
        auto container = encoder.container();
        container.encode(rawSettingsKey, asJSONValue_);
    }

    /// Equal application settings, special settings and mirrors.
    friend bool operator==(const SetupResponseSettings& a, const SetupResponseSettings& b) {
        return a.appSettings_ == b.appSettings_ && a.specialSettings_ == b.specialSettings_ &&
               a.asJSONValue_ == b.asJSONValue_;
    }

private:
    AppSettings appSettings_;
    VantorModels::SpecialSettings specialSettings_;
    brasko::JSONValue asJSONValue_;
};

}  // namespace vantor
