#pragma once
// Whether the backend wants the user told about the current privacy notice
// and the current terms of service (the "legal_notifications" member of a
// setup answer).
#include "platform/foundation/Coding.hpp"

namespace vantor::VantorModels {

class LegalNotifications {
public:
    static constexpr std::string_view shouldNotifyPrivacyPolicyKey = "to_notify_privacy_policy";
    static constexpr std::string_view shouldNotifyTermsOfServiceKey = "to_notify_terms_of_service";

    LegalNotifications(bool shouldNotifyPrivacyPolicy, bool shouldNotifyTermsOfService)
        : shouldNotifyPrivacyPolicy_(shouldNotifyPrivacyPolicy),
          shouldNotifyTermsOfService_(shouldNotifyTermsOfService) {}

    bool shouldNotifyPrivacyPolicy() const noexcept { return shouldNotifyPrivacyPolicy_; }
    bool shouldNotifyTermsOfService() const noexcept { return shouldNotifyTermsOfService_; }

    /// Both flags, always written.
    void encode(platform::Encoder& encoder) const;
    /// Both flags required, in this order.
    static LegalNotifications decode(platform::Decoder& decoder);

    friend bool operator==(const LegalNotifications&, const LegalNotifications&) = default;

private:
    bool shouldNotifyPrivacyPolicy_;
    bool shouldNotifyTermsOfService_;
};

}  // namespace vantor::VantorModels
