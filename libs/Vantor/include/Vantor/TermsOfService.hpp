#pragma once
// Where the user stands with the terms of service: the version last accepted.
#include <optional>
#include <string>

#include "platform/foundation/Coding.hpp"

namespace vantor::VantorModels {

class TermsOfService {
public:
    static constexpr std::string_view lastAcceptedVersionKey = "last_accepted_version";

    /// None when the user has accepted no version.
    explicit TermsOfService(std::optional<std::string> lastAcceptedVersion = std::nullopt)
        : lastAcceptedVersion_(std::move(lastAcceptedVersion)) {}

    const std::optional<std::string>& lastAcceptedVersion() const noexcept { return lastAcceptedVersion_; }

    /// {"last_accepted_version": "1.0"}, the key omitted when none.
    void encode(platform::Encoder& encoder) const;
    /// A missing or null version gives none.
    static TermsOfService decode(platform::Decoder& decoder);

    friend bool operator==(const TermsOfService&, const TermsOfService&) = default;

private:
    std::optional<std::string> lastAcceptedVersion_;
};

}  // namespace vantor::VantorModels
