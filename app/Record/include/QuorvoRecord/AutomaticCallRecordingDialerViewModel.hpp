#pragma once
// The model of the automatic-recording dialer: the dial pad's keys, the
// dialling code and flag of the user's own country (from the account's phone
// number and the remotely allowed countries), the premium-rate check before
// anything is sent, and the request for a dial-in number (DID) of the
// recording line, whose outcomes arrive through the subjects (no replay).
// The record coordinator dials every DID of `onCallNumber`.
//
//   auto model = std::make_shared<AutomaticCallRecordingDialerViewModel>();
//   model->loadCountries();
//   if (!model->isHighRateNumber(destination)) model->requestDID(destination);
//
// Main queue only; the request's handlers arrive there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoManagers/Country.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::record {

class AutomaticCallRecordingDialerViewModel : public ui::BaseViewModel,
                                              public std::enable_shared_from_this<AutomaticCallRecordingDialerViewModel> {
public:
    static constexpr std::string_view fallbackFlag = "Flag.US";
    static constexpr std::string_view canadaFlag = "Flag.CA";

    AutomaticCallRecordingDialerViewModel();

    /// What each key appends, by key index (index 9 is the blank key).
    const std::vector<std::string> dialPadCharacters{"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0"};
    /// The letters under each key, by the same index.
    const std::vector<std::string> dialPadSubtitles{" ", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ", "", "+"};
    /// Dialling codes (digits) where automatic recording is offered, in the
    /// order they are tried; read once at creation.
    std::vector<std::string> allowedCountryCodes;
    /// The country list of "Countries.json"; empty until `loadCountries`.
    std::vector<managers::Country> countries;

    /// The dial-in request: destination, success (the DID), cancelled,
    /// failure (error, timed out), not acceptable (406). By default the app
    /// API's `RecordingsService::requestDialInNumber`.
    using DialInRequest = std::function<void(const std::string&, std::function<void(std::string)>, std::function<void()>,
                                             std::function<void(const platform::Error&, bool)>, std::function<void()>)>;
    DialInRequest dialInRequest;

    /// The DID to dial.
    platform::rx::PublishSubject<std::string> onCallNumber;
    /// A localised message for the screen.
    platform::rx::PublishSubject<std::string> onShowError;
    /// The destination is a premium-rate number.
    platform::rx::PublishSubject<platform::rx::Unit> onHighRateError;
    /// The DID the service returned.
    platform::rx::PublishSubject<std::string> onGotDID;

    /// Loads "Countries.json": a missing file changes nothing; an unreadable
    /// one prints "Can't parse Countries.json" and changes nothing.
    void loadCountries();
    /// The first allowed code the account's phone number (its digits) begins
    /// with; empty without an account, a number or a match.
    std::string userCountryCode() const;
    /// The flag of the user's country: "Flag.US" when no country's dial code
    /// is the user's code; for code 1 "Flag.CA" when the locale's language
    /// code contains "ca", else "Flag.US"; else "Flag." and the country code.
    std::optional<platform::ui::Image> userCountryFlag() const;
    /// The flag's image name (see `userCountryFlag`).
    std::string userCountryFlagName() const;
    /// Whether the number, parsed for the device's default region, is premium
    /// rate (then `onHighRateError` emits); a number that does not parse is
    /// not (its error goes to the console).
    bool isHighRateNumber(const std::string& number);
    /// Asks the service for a DID to `destination`. Success emits
    /// `onEndedActivity`, `onGotDID` and `onCallNumber` in that order;
    /// cancellation `onShowError` ("error.acr_cancelled"); 406 counts the
    /// invalid call and emits `onHighRateError`; any other failure shows the
    /// request-failure banner and emits nothing. A destination without a
    /// digit sends nothing and shows "error.acr_invalid_number".
    void requestDID(const std::string& destination);
};

}  // namespace quorvo::record
