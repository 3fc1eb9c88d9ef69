#pragma once
// The phone-number screen's model: the country catalogue (loaded at
// creation; empty when "Countries.json" is missing or unreadable), the
// chosen country, and the code request. `sendCode` composes the number in
// E.164 form (`composedNumber`: the typed characters read by the
// phone-number library in the chosen country), refuses what no code can go to with a clear message on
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
    /// The number to send for the typed text, in E.164 form: the characters
    /// as typed, read by the phone-number library as a number of `country`
    /// ("020 7946 0018" with the United Kingdom: "+442079460018", its trunk
    /// prefix dropped; "009 234 1 804 0123" with Nigeria: "+23418040123",
    /// after Nigeria's international prefix), or with its own country code
    /// after a "+". Digits of any script the library reads (Arabic-Indic,
    /// Devanagari, full-width, ...) and its punctuation ("02/212 345 67")
    /// are digits and punctuation. The localised reason when no code can go
    /// to it: other characters, such as letters (an extension has a message
    /// of its own), digits of two scripts, no digits, an international
    /// prefix with nothing after it, too few or too many digits for a
    /// number, a country code no country has, digits that read as two
    /// numbers after the chosen country's prefixes (the library reads the
    /// longest prefix: "00 852 ..." in Hong Kong, where "008" is a prefix
    /// too, is the number the digits after "00" name when that one alone is
    /// a number), a number dialled with another country's international
    /// prefix that the chosen country reads as no number, or a toll-free,
    /// premium-rate or shared-cost number. Whether a number exists is the
    /// identity provider's to say.
    static std::expected<std::string, std::string> composedNumber(const std::string& typed, const Country& country);
    /// `composedNumber` for the country the page starts with (the device's
    /// region, the United States under "--uitesting"); "Country is not
    /// selected" without one.
    static std::expected<std::string, std::string> composedForInitialCountry(const std::string& typed);
};

}  // namespace quorvo::login
