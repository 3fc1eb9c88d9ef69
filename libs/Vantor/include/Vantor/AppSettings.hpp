#pragma once
// The application's own settings record inside the settings that the makers'
// backend delivers: the settings type with which the application starts the
// setup library and reads its setup response.
//     {"is_legal_update_screen_enabled": true}
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace vantor {

class AppSettings {
public:
    static constexpr std::string_view isLegalUpdateScreenEnabledKey = "is_legal_update_screen_enabled";

    explicit AppSettings(bool isLegalUpdateScreenEnabled) : isLegalUpdateScreenEnabled_(isLegalUpdateScreenEnabled) {}

    /// The record used when no setup response can be obtained: the legal
    /// update screen enabled.
    static AppSettings defaultSettings() { return AppSettings(true); }

    /// Whether the screen asking the user to accept updated legal documents is enabled.
    bool isLegalUpdateScreenEnabled() const noexcept { return isLegalUpdateScreenEnabled_; }

    void encode(platform::Encoder& encoder) const;
    /// The key is required and must be a boolean; other keys are ignored.
    static AppSettings decode(platform::Decoder& decoder);

    friend bool operator==(const AppSettings&, const AppSettings&) = default;

private:
    bool isLegalUpdateScreenEnabled_;
};

}  // namespace vantor
