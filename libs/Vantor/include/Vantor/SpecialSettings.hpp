#pragma once
// The settings that the backend client reads for itself, from keys of the
// settings object reserved for it (wrapped in two underscores, except the
// staff-device flag). Every reserved key is required and always written.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Vantor/UserIdentity.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor::VantorModels {

class SpecialSettings {
public:
    /// Experiment name to the segment the backend assigned.
    using Experiments = std::map<std::string, std::int64_t>;

    struct Keys {
        static constexpr std::string_view tosVersion = "__terms_of_service_version__";
        static constexpr std::string_view tosURL = "__terms_of_service_url__";
        static constexpr std::string_view tosEffectiveDateString = "__terms_of_service_effective_date__";
        static constexpr std::string_view pnVersion = "__privacy_policy_version__";
        static constexpr std::string_view pnURL = "__privacy_policy_url__";
        static constexpr std::string_view isTestFlight = "__is_testflight__";
        static constexpr std::string_view isBaselineUser = "__is_baseline__";
        static constexpr std::string_view experiments = "__experiments__";
        static constexpr std::string_view encryptionAlgorithm = "__encryption_algorithm__";
        static constexpr std::string_view encryptionKeyID = "__encryption_key_id__";
        static constexpr std::string_view encryptionPublicKey = "__encryption_public_key__";
        static constexpr std::string_view identity = "__identity__";
        static constexpr std::string_view isWrenletDevice = "is_wrenlet_device";
    };
    /// The thirteen reserved keys, in member order.
    static constexpr std::array<std::string_view, 13> reservedKeys{
        Keys::tosVersion,          Keys::tosURL,          Keys::tosEffectiveDateString, Keys::pnVersion,
        Keys::pnURL,               Keys::isTestFlight,    Keys::isBaselineUser,         Keys::experiments,
        Keys::encryptionAlgorithm, Keys::encryptionKeyID, Keys::encryptionPublicKey,    Keys::identity,
        Keys::isWrenletDevice};

    SpecialSettings(std::string tosVersion, platform::URL tosURL, std::string tosEffectiveDateString,
                    std::string pnVersion, platform::URL pnURL, bool isTestFlight, bool isBaselineUser,
                    Experiments experiments, std::string encryptionAlgorithm, std::string encryptionKeyID,
                    std::string encryptionPublicKey, UserIdentity identity, bool isWrenletDevice);

    /// The placeholders of the default setup response: fixed texts, the
    /// makers' home page for both documents, no TestFlight, token "token".
    static SpecialSettings placeholder(bool isBaselineUser, bool isWrenletDevice, Experiments experiments);
    /// The one address the placeholders give both legal documents.
    static const platform::URL& placeholderDocumentsURL();

    const std::string& tosVersion() const noexcept { return tosVersion_; }
    const platform::URL& tosURL() const noexcept { return tosURL_; }
    /// As received; readers parse it as an ISO 8601 date.
    const std::string& tosEffectiveDateString() const noexcept { return tosEffectiveDateString_; }
    const std::string& pnVersion() const noexcept { return pnVersion_; }
    const platform::URL& pnURL() const noexcept { return pnURL_; }
    bool isTestFlight() const noexcept { return isTestFlight_; }
    bool isBaselineUser() const noexcept { return isBaselineUser_; }
    const Experiments& experiments() const noexcept { return experiments_; }
    const std::string& encryptionAlgorithm() const noexcept { return encryptionAlgorithm_; }
    const std::string& encryptionKeyID() const noexcept { return encryptionKeyID_; }
    const std::string& encryptionPublicKey() const noexcept { return encryptionPublicKey_; }
    const UserIdentity& identity() const noexcept { return identity_; }
    bool isWrenletDevice() const noexcept { return isWrenletDevice_; }

    /// All thirteen reserved keys; addresses as their absolute text.
    void encode(platform::Encoder& encoder) const;
    /// The thirteen reserved keys in member order (other keys ignored); the
    /// first missing or mistyped one is the error thrown.
    static SpecialSettings decode(platform::Decoder& decoder);

    friend bool operator==(const SpecialSettings&, const SpecialSettings&) = default;

private:
    std::string tosVersion_;
    platform::URL tosURL_;
    std::string tosEffectiveDateString_;
    std::string pnVersion_;
    platform::URL pnURL_;
    bool isTestFlight_;
    bool isBaselineUser_;
    Experiments experiments_;
    std::string encryptionAlgorithm_;
    std::string encryptionKeyID_;
    std::string encryptionPublicKey_;
    UserIdentity identity_;
    bool isWrenletDevice_;
};

}  // namespace vantor::VantorModels
