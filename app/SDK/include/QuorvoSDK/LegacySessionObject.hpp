#pragma once
// The session record of earlier versions (class name "QVOSession", its token
// under "token"). It only decodes: nothing creates or converts one, and a
// stored legacy record is not a current session.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class LegacySessionObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QVOSession";

    std::optional<std::string> token;

    std::string archiveClassName() const override { return std::string(className); }
    void encode(platform::NSCoder& coder) const override;
    static std::shared_ptr<LegacySessionObject> init(const platform::NSCoder& coder);
};

}  // namespace quorvo::sdk
