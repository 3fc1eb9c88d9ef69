#pragma once
// Who the signed-in user is: the backend's account id, the phone number and
// the e-mail address. Archived into the keychain under the class name
// "QuorvoSDKAccountObject"; also encodes and decodes itself as JSON.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class AccountInfoObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKAccountObject";
    static constexpr std::string_view codingTypeName = "AccountInfoObject";

    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> phoneNumber;

    std::string archiveClassName() const override { return std::string(className); }
    /// Archive keys "id", "email", "phone_number".
    void encode(platform::NSCoder& coder) const override;
    static std::shared_ptr<AccountInfoObject> init(const platform::NSCoder& coder);
    static void registerArchiveClass();

    /// JSON keys "id", "email", "phoneNumber"; absent fields are left out.
    void encode(platform::Encoder& encoder) const;
    static AccountInfoObject decode(platform::Decoder& decoder);

    /// The model objects' debug form. The phone number and e-mail address are
    /// shown hidden, so a logged description carries no personal data.
    std::string description() const;

    friend bool operator==(const AccountInfoObject& a, const AccountInfoObject& b) {
        return a.id == b.id && a.email == b.email && a.phoneNumber == b.phoneNumber;
    }
};

}  // namespace quorvo::sdk
