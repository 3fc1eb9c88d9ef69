#pragma once
// The user as the makers' backend knows them (the "me" member of a setup
// answer): their identifier and where they stand with the legal documents.
#include <string>

#include "Vantor/PrivacyNotice.hpp"
#include "Vantor/TermsOfService.hpp"
#include "platform/foundation/Coding.hpp"

namespace vantor::VantorModels {

class User {
public:
    static constexpr std::string_view idKey = "unique_id";
    static constexpr std::string_view privacyNoticeKey = "privacy_notice";
    static constexpr std::string_view termsOfServiceKey = "terms_of_service";

    User(std::string id, PrivacyNotice privacyNotice, TermsOfService termsOfService)
        : id_(std::move(id)), privacyNotice_(std::move(privacyNotice)), termsOfService_(std::move(termsOfService)) {}

    /// The identifier on the makers' backend, as received.
    const std::string& id() const noexcept { return id_; }
    const PrivacyNotice& privacyNotice() const noexcept { return privacyNotice_; }
    const TermsOfService& termsOfService() const noexcept { return termsOfService_; }

    /// All three members, always written.
    void encode(platform::Encoder& encoder) const;
    /// All three members required, read in this order; the first failure is thrown.
    static User decode(platform::Decoder& decoder);

    friend bool operator==(const User&, const User&) = default;

    /// The fields the developer menu's value browser lists.
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("id", id_)("privacyNotice", privacyNotice_)("termsOfService", termsOfService_);
    }

private:
    std::string id_;
    PrivacyNotice privacyNotice_;
    TermsOfService termsOfService_;
};

}  // namespace vantor::VantorModels
