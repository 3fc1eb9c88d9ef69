#pragma once
// The phone-number screen's model: the country catalogue (loaded at
// creation; empty when "Countries.json" is missing or unreadable), the
// chosen country, and the code request. `sendCode` composes the number as
// the dial code followed by the typed text exactly as shown, asks the phone
// authentication manager to send the code to it and, once sent, stores the
// promotional-SMS opt-in ("SettingsManager.SMSOptIn"), pushes the user's
// attributes to the engagement service and hands the number on in E.164
// form (else international, else as composed). The manager's answer
// reaches the model weakly. Main thread only.
//
//   auto model = std::make_shared<EnterPhoneNumberViewModel>();
//   model->onContinue = [](const std::string& formatted) { showEnterCode(formatted); };
//   model->sendCode("(201) 555-0123", false);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoManagers/Country.hpp"

namespace quorvo::login {

class EnterPhoneNumberViewModel : public std::enable_shared_from_this<EnterPhoneNumberViewModel> {
public:
    using Country = managers::Country;
    static constexpr std::string_view countryNotSelectedMessage = "Country is not selected";

    EnterPhoneNumberViewModel();

    std::function<void(const std::string& formattedNumber)> onContinue;
    std::function<void(const Country&)> onGotUserCountry;
    std::function<void(const std::vector<Country>&)> onChangeCountryCode;
    std::function<void()> onEnableButton;
    std::function<void()> onBack;
    std::function<void(const std::string& message)> onError;
    std::vector<Country> countries;
    std::optional<Country> userCountry;

    /// "US" under "--uitesting", else the device's region; none when the
    /// catalogue has no such country.
    void detectUserCountry();
    void sendCode(const std::string& text, bool smsOptIn);

    /// The number in E.164 form for the default region, else international,
    /// else unchanged.
    static std::string formattedNumber(const std::string& number);
};

}  // namespace quorvo::login
