#pragma once
// The app API's banner configuration, archived into user defaults under the
// class name "QuorvoSDKConfigObject"; also encodes and decodes itself as JSON
// ({"banner": {"clickURL", "identifier", "imageURL", "text"}}).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class ConfigObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKConfigObject";
    static constexpr std::string_view codingTypeName = "ConfigObject";

    struct Banner {
        static constexpr std::string_view codingTypeName = "Banner";
        std::optional<std::string> clickURL;
        std::optional<std::string> identifier;
        std::optional<std::string> imageURL;
        std::optional<std::string> text;

        void encode(platform::Encoder& encoder) const;
        static Banner decode(platform::Decoder& decoder);
        friend bool operator==(const Banner&, const Banner&) = default;
    };

    Banner banner;

    std::string archiveClassName() const override { return std::string(className); }
    /// Archive keys "banner.click_url", "banner.identifier", "banner.image_url", "banner.text".
    void encode(platform::NSCoder& coder) const override;
    static std::shared_ptr<ConfigObject> init(const platform::NSCoder& coder);
    static void registerArchiveClass();

    void encode(platform::Encoder& encoder) const;
    /// Requires the "banner" object; its keys are optional.
    static ConfigObject decode(platform::Decoder& decoder);

    std::string description() const;
};

}  // namespace quorvo::sdk
