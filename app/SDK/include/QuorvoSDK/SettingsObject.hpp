#pragma once
// The account settings the app API keeps for the signed-in user: whether the
// beep tones are on. Kept in memory only; it can still archive itself under
// the class name "QuorvoSDKSettingsObject" (key "beep_tones") and code itself
// as JSON (key "beepTones", written only when known).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class SettingsObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKSettingsObject";
    static constexpr std::string_view codingTypeName = "SettingsObject";

    SettingsObject() = default;
    explicit SettingsObject(std::optional<bool> beep) : beepTones(beep) {}

    /// True: beep tones on; false: off; absent: no value received.
    std::optional<bool> beepTones;

    /// The backend's "warning_tone" text as the flag: exactly "1" is true,
    /// exactly "0" false; any other text, or none, leaves it unknown.
    static std::optional<bool> beepTonesFromWarningTone(const std::optional<std::string>& warningTone);

    std::string archiveClassName() const override { return std::string(className); }
    /// "beep_tones": a Boolean, or no value when the flag is unknown.
    void encode(platform::NSCoder& coder) const override;
    /// Takes "beep_tones" only when it is a Boolean.
    static std::shared_ptr<SettingsObject> init(const platform::NSCoder& coder);
    static void registerArchiveClass();

    void encode(platform::Encoder& encoder) const;
    static SettingsObject decode(platform::Decoder& decoder);

    std::string description() const;

    friend bool operator==(const SettingsObject& a, const SettingsObject& b) { return a.beepTones == b.beepTones; }
};

}  // namespace quorvo::sdk
