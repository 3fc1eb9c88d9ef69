/*
 * Works out which country flag goes with the account's phone number and asks the recordings
 * service for a dial-in number for a destination. The flag needs two lists: the allowed country
 * codes, read at construction, and the countries filled by loadCountries, without which the
 * fallback flag is returned. A request returns nothing directly: its outcome goes out through the
 * on... members, except a plain failure, which RecordingsManager shows. The object must be owned
 * by a shared_ptr when requestDID runs, because the callbacks reach it through weak_from_this.
 */
#include "QuorvoRecord/AutomaticCallRecordingDialerViewModel.hpp"

#include <algorithm>
#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Locale.hpp"

namespace quorvo::record {
namespace {

std::string digitsOf(std::string_view text) { return managers::PhoneFormat::shared()->normalizeDigitsOnly(text); }

std::string lowered(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string uppered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

AutomaticCallRecordingDialerViewModel::AutomaticCallRecordingDialerViewModel()
    : allowedCountryCodes(managers::SettingsManager::shared()->acrAllowedCountryCodes()),
      dialInRequest([](const std::string& destination, auto onSuccess, auto onCancelled, auto onFailure,
                       auto onNotAcceptable) {
          // The SDK and its recordings service are looked up at each request, not when the view
          // model is constructed.
          sdk::QuorvoSDK::shared()->recordings->requestDialInNumber(destination, std::move(onSuccess),
                                                                    std::move(onCancelled), std::move(onFailure),
                                                                    std::move(onNotAcceptable));
      }) {}

// On failure countries keeps what it held before. Only an unreadable catalogue is logged; other
// failures pass silently.
void AutomaticCallRecordingDialerViewModel::loadCountries() {
    auto loaded = managers::CountryCatalogue::load();
    if (loaded) {
        countries = std::move(*loaded);
    } else if (loaded.error() == managers::CountryCatalogue::Failure::unreadable) {
        platform::console::print(std::string(managers::CountryCatalogue::parseFailedLine));
    }
}

std::string AutomaticCallRecordingDialerViewModel::userCountryCode() const {
    const auto info = sdk::AccountManager::shared()->info;
    if (!info || !info->phoneNumber) return {};
    const auto digits = digitsOf(*info->phoneNumber);
    // The first matching code in list order wins, so a code that is a prefix of another hides it
    // when it comes first. With codes 1 and 44, digits starting 4420 give 44. Empty codes are
    // skipped because every string starts with an empty one.
    for (const auto& code : allowedCountryCodes) {
        if (!code.empty() && digits.starts_with(code)) return code;
    }
    return {};
}

std::string AutomaticCallRecordingDialerViewModel::userCountryFlagName() const {
    const auto code = userCountryCode();
    // Dial codes are reduced to digits before comparing, so "+44" in the catalogue matches the
    // code 44.
    const auto chosen = std::find_if(countries.begin(), countries.end(),
                                     [&](const managers::Country& c) { return digitsOf(c.dialCode) == code; });
    if (chosen == countries.end()) return std::string(fallbackFlag);
    // Several countries share dial code 1, so the catalogue entry found above cannot decide the
    // flag here.
    if (code == "1") {
        const auto language = platform::Locale::current().languageCode();
        if (language && lowered(*language).find("ca") != std::string::npos) return std::string(canadaFlag);
        return std::string(fallbackFlag);
    }
    return "Flag." + uppered(chosen->code);
}

std::optional<platform::ui::Image> AutomaticCallRecordingDialerViewModel::userCountryFlag() const {
    return platform::ui::Image::named(userCountryFlagName());
}

// Does more than answer: a high-rate number also sends onHighRateError before true is returned, so
// a caller need not report it again. A number that cannot be checked is logged and gives false.
bool AutomaticCallRecordingDialerViewModel::isHighRateNumber(const std::string& number) {
    const auto region = managers::PhoneFormat::defaultRegionCode();
    const auto premium = managers::PhoneFormat::shared()->isPremiumRate(number, region);
    if (!premium) {
        platform::console::print(premium.error().localizedDescription());
        return false;
    }
    if (!*premium) return false;
    onHighRateError.onNext(platform::rx::Unit{});
    return true;
}

void AutomaticCallRecordingDialerViewModel::requestDID(const std::string& destination) {
    // Nothing to call: the service would only refuse it.
    if (digitsOf(destination).empty()) {
        onShowError.onNext(ui::localized("error.acr_invalid_number"));
        return;
    }
    // The request may outlive the view model. Each callback locks this pointer first and does
    // nothing once the object is gone.
    std::weak_ptr<AutomaticCallRecordingDialerViewModel> weak = weak_from_this();
    if (!dialInRequest) return;
    dialInRequest(
        destination,
        [weak](std::string did) {
            auto self = weak.lock();
            if (!self) return;
            // The activity is ended first, then the number is announced, and only then is the call
            // asked for.
            self->onEndedActivity.onNext(platform::rx::Unit{});
            self->onGotDID.onNext(did);
            self->onCallNumber.onNext(did);
        },
        [weak] {
            if (auto self = weak.lock()) self->onShowError.onNext(ui::localized("error.acr_cancelled"));
        },
        [weak](const platform::Error& error, bool timedOut) {
            if (!weak.lock()) return;
            recordings::RecordingsManager::showRequestFailure(error, timedOut);
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            sdk::QuorvoSDK::shared()->account->trackInvalidCallShown();
            self->onHighRateError.onNext(platform::rx::Unit{});
        });
}

}  // namespace quorvo::record
