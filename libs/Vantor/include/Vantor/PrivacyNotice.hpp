#pragma once
// Where the user stands with the privacy notice: the version last acknowledged.
#include <optional>
#include <string>

#include "platform/foundation/Coding.hpp"

namespace vantor::VantorModels {

class PrivacyNotice {
public:
    static constexpr std::string_view lastAcknowledgedVersionKey = "last_acknowledged_version";

    /// None when the user has acknowledged no version.
    explicit PrivacyNotice(std::optional<std::string> lastAcknowledgedVersion = std::nullopt)
        : lastAcknowledgedVersion_(std::move(lastAcknowledgedVersion)) {}

    const std::optional<std::string>& lastAcknowledgedVersion() const noexcept { return lastAcknowledgedVersion_; }

    /// {"last_acknowledged_version": "2.0"}, the key omitted when none.
    void encode(platform::Encoder& encoder) const;
    /// A missing or null version gives none.
    static PrivacyNotice decode(platform::Decoder& decoder);

    friend bool operator==(const PrivacyNotice&, const PrivacyNotice&) = default;

private:
    std::optional<std::string> lastAcknowledgedVersion_;
};

}  // namespace vantor::VantorModels
