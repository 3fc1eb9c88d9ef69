#pragma once
// What the cached part without application settings keeps of the settings
// object: the special settings and the JSON mirror (read as the setup
// response's settings read it). The application's record is not read, so
// settings that the application cannot decode still give a valid value.
#include "Brasko/JSONValue.hpp"
#include "Vantor/RawSettingsCodingKeys.hpp"
#include "Vantor/SpecialSettings.hpp"
#include "platform/foundation/Coding.hpp"

namespace vantor {

class InternalSettings {
public:
    using RawSettingsCodingKeys = vantor::RawSettingsCodingKeys;

    InternalSettings(VantorModels::SpecialSettings specialSettings, brasko::JSONValue asJSONValue)
        : specialSettings_(std::move(specialSettings)), asJSONValue_(std::move(asJSONValue)) {}

    const VantorModels::SpecialSettings& specialSettings() const noexcept { return specialSettings_; }
    /// The mirror; it serves to compare parts and does not enter a rebuilt response.
    const brasko::JSONValue& asJSONValue() const noexcept { return asJSONValue_; }

    /// The special settings, then the mirror; the first failure is thrown.
    static InternalSettings decode(platform::Decoder& decoder);
    /// The reserved keys, then "__raw_settings__" with the mirror.
    void encode(platform::Encoder& encoder) const;

    friend bool operator==(const InternalSettings&, const InternalSettings&) = default;

private:
    VantorModels::SpecialSettings specialSettings_;
    brasko::JSONValue asJSONValue_;
};

}  // namespace vantor
