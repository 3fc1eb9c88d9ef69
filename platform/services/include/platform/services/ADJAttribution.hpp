#pragma once
// The attribution SDK's record of how this install was attributed: eight
// optional texts. It archives itself with keyed coding under the SDK's class
// name, so the application can keep it in user defaults.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSCoding.hpp"

namespace platform::services {

class ADJAttribution final : public platform::NSCoding {
public:
    static constexpr std::string_view className = "ADJAttribution";

    std::optional<std::string> trackerToken;
    std::optional<std::string> trackerName;
    std::optional<std::string> network;
    std::optional<std::string> campaign;
    std::optional<std::string> adgroup;
    std::optional<std::string> creative;
    std::optional<std::string> clickLabel;
    std::optional<std::string> adid;

    /// Makes the class readable by the keyed unarchiver (idempotent; also
    /// done when the library loads).
    static void registerArchiveClass();

    std::string archiveClassName() const override { return std::string(className); }
    void encode(platform::NSCoder& coder) const override;
    /// Reads every field that is text; anything else leaves the field empty.
    static std::shared_ptr<ADJAttribution> init(const platform::NSCoder& coder);

    friend bool operator==(const ADJAttribution& a, const ADJAttribution& b) {
        return a.trackerToken == b.trackerToken && a.trackerName == b.trackerName && a.network == b.network &&
               a.campaign == b.campaign && a.adgroup == b.adgroup && a.creative == b.creative &&
               a.clickLabel == b.clickLabel && a.adid == b.adid;
    }
};

}  // namespace platform::services
