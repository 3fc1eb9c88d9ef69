#pragma once
// The phone-number screen's model: the country catalogue (loaded at
// creation; empty when "Countries.json" is missing or unreadable), the
// chosen country, and the code request. `sendCode` composes the number in
// E.164 form (`composedNumber`: a text typed with a leading "+" or "00" is
// already international; any other is read as a number of the chosen
// country), refuses what no code can go to with a clear message on
// `onError` (nothing is sent), asks the phone
// authentication manager to send the code to it and, once sent, stores the
// promotional-SMS opt-in ("SettingsManager.SMSOptIn"), pushes the user's
// attributes to the engagement service and hands the number on in E.164
// form (else international, else as composed). The manager's answer
// reaches the model weakly. Main thread only.
//
//   auto model = std::make_shared<EnterPhoneNumberViewModel>();
//   model->onContinue = [](const std::string& formatted) { showEnterCode(formatted); };
//   model->sendCode("(201) 555-0123", false);   // the code goes to +12015550123
#include <expected>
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
    /// The number to send for the typed text, in E.164 form: read by the
    /// phone-number library as a number of `country` ("020 7946 0018" with
    /// the United Kingdom: "+442079460018", its trunk prefix dropped), or
    /// with its own country code when it starts with "+" or "00" ("0044 20
    /// 7946 0958": "+442079460958" whatever the country). The localised
    /// reason when no code can go to it: characters other than digits,
    /// spaces, "-", ".", "(", ")" and a leading "+" (an extension has a
    /// message of its own), no digits, too few or too many for a number, a
    /// country code no country has, or a toll-free, premium-rate or
    /// shared-cost number. Whether the number exists is the identity
    /// provider's to say.
    static std::expected<std::string, std::string> composedNumber(const std::string& typed, const Country& country);
    /// `composedNumber` for the country the page starts with (the device's
    /// region, the United States under "--uitesting"); "Country is not
    /// selected" without one.
    static std::expected<std::string, std::string> composedForInitialCountry(const std::string& typed);
};

}  // namespace quorvo::login
