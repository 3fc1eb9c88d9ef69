#pragma once
// One access number of the recording line: the number to dial, its country,
// a display text and two server flags. Kept by the access-numbers manager as
// a keyed archive (class name "QuorvoSDKAccessNumberObject") and, for the
// selected number, as JSON. Two access numbers are equal when their phone
// numbers are.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/NSCoder.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class AccessNumberObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKAccessNumberObject";
    static constexpr std::string_view codingTypeName = "AccessNumberObject";

    /// Every field empty.
    AccessNumberObject() = default;

    std::optional<std::string> phoneNumber;
    /// Region code of the number, lower case as the service stores it.
    std::optional<std::string> countryCode;
    std::optional<std::string> location;
    std::optional<bool> autoSelect;
    /// Picking such a number asks the user to edit it first.
    std::optional<bool> requiresEdit;
    /// The country name the server sent.
    std::optional<std::string> _countryName;

    /// The current locale's name for `countryCode`, capitalised by the
    /// locale's rules; else the server's name (which may be empty).
    std::optional<std::string> countryName() const;

    /// Equal when the phone numbers are (both empty counts as equal).
    friend bool operator==(const AccessNumberObject& a, const AccessNumberObject& b) {
        return a.phoneNumber == b.phoneNumber;
    }

    /// The model objects' debug description.
    std::string description() const;

    // Keyed archive: "phone_number", "country_code", "country_name" (the
    // derived name when written), "location", "auto_select", "requires_edit".
    std::string archiveClassName() const override { return std::string(className); }
    void encode(platform::NSCoder& coder) const override;
    /// Never fails: a missing key, a null or another kind leaves the field empty.
    static std::shared_ptr<AccessNumberObject> init(const platform::NSCoder& coder);
    /// Registers the class with the keyed unarchiver (done once, also at load).
    static void registerArchiveClass();

    // JSON: "phoneNumber", "countryCode", "location", "autoSelect",
    // "requiresEdit", "_countryName"; keys written only when set; a present
    // key of the wrong type fails the whole decoding.
    void encode(platform::Encoder& encoder) const;
    static AccessNumberObject decode(platform::Decoder& decoder);
};

}  // namespace quorvo::sdk
