/*
 * Runs the flow that asks a signed-in user to accept the privacy policy and terms. A
 * consent-needed notification makes the shared manager build the consent screen from its
 * storyboard, announce it and present it after a short delay. That screen later hands back the
 * hashes of both documents through submitConsent, which finds a phone number, from the account or
 * from a prompt, and sends everything to the account service. The isGettingConsent flag keeps a
 * second flow from starting; it is cleared once consent is stored or when submitConsent finds no
 * session.
 */
#include "QuorvoOnboarding/ConsentManager.hpp"

#include <cctype>

#include "Cryptalis/Hash.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoOnboarding/ConsentViewController.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::onboarding {
namespace {

platform::SharedInstance<ConsentManager> sharedConsentManager("quorvo.onboarding.ConsentManager.shared");

void print(std::string_view line) { platform::console::print(std::string(line)); }

}  // namespace

// The start step is separate from construction because start calls weak_from_this and
// shared_from_this, which work only once a shared_ptr owns the manager.
std::shared_ptr<ConsentManager> ConsentManager::shared() {
    return sharedConsentManager.get([] { return std::make_shared<ConsentManager>(); },
                                    [](ConsentManager& manager) { manager.start(); });
}

// Registers the observer once; the flag turns repeated calls into no-ops, so one notification
// cannot reach the handler twice.
void ConsentManager::start() {
    if (hasInitialized) return;
    hasInitialized = true;
    std::weak_ptr<ConsentManager> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(sdk::NotificationConsentNeeded), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->notificationConsentNeeded();
        });
}

// Returns the SHA-256 digest of the document's UTF-8 bytes as 64 uppercase hex digits, so a digest
// byte 0xab reads "AB". Text that does not read back as UTF-8 gives no hash, and callers must
// treat that as "not available yet" rather than as an empty hash.
std::optional<std::string> ConsentManager::sha256Hash(std::string_view document) {
    const auto bytes = platform::Data::fromString(std::string(document));
    if (!bytes.utf8String()) {
        print(hashFailedLine);
        return std::nullopt;
    }
    const auto digest = cryptalis::Hash::digest(bytes.bytes(), cryptalis::Hash::Algorithm::SHA256);
    std::string hex = digest.hexString();
    // The cast to unsigned char is required: std::toupper has undefined behaviour for negative
    // char values.
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// Starts a flow unless one is already running, so repeated notifications do not stack screens. The
// previous controller is dropped first, which means a failed lookup below leaves
// rootViewController null instead of pointing at an old screen.
void ConsentManager::notificationConsentNeeded() {
    if (isGettingConsent) return;
    isGettingConsent = true;
    rootViewController = nullptr;
    if (platform::ui::Storyboard::exists(storyboardName)) {
        rootViewController = std::dynamic_pointer_cast<ConsentRootViewController>(
            platform::ui::Storyboard(std::string(storyboardName)).instantiateInitialViewController());
    }
    if (!rootViewController) {
        print(missingControllerLine);
        return;
    }
    // Posted before the delay, so observers hear of the flow before the screen is presented.
    platform::NotificationCenter::defaultCenter()->post(std::string(notificationConsentWillBegin));
    std::weak_ptr<ConsentManager> weak = weak_from_this();
    // The delayed call holds this controller itself, so it presents the one built for this
    // notification whatever rootViewController points to by then.
    auto controller = rootViewController;
    ui::delay(presentDelay, [weak, controller] {
        if (auto self = weak.lock()) self->present(controller, true);
    });
}

void ConsentManager::present(const std::shared_ptr<ConsentRootViewController>& controller, bool animated) {
    if (ui::presentOverAppDelegateWindow(controller, animated) == ui::Presentation::noAppDelegate) {
        print(missingAppDelegateLine);
    }
}

// Entry point for the consent screen. With a session it takes the account's phone number if there
// is one and otherwise prompts for it; both routes end in sendConsent. The callbacks are moved
// into whichever route is taken, so they must not be used here afterwards.
void ConsentManager::submitConsent(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                                   Success onSuccess, Cancelled onCancelled, Failure onFailure) {
    sha256PrivacyPolicy = privacyPolicyHash;
    sha256TermsOfService = termsOfServiceHash;
    if (!sdk::QuorvoSDK::shared()->currentSession()) {
        // Nobody to consent for (signed out meanwhile): nothing is sent, and a
        // flow on screen ends, as it has no other way out.
        const bool flowShown = isGettingConsent && rootViewController;
        // flowShown has to be worked out before this reset. The controller pointer alone would not
        // do, because it stays set after a flow has finished; only together with the flag does it
        // mean a screen is up.
        isGettingConsent = false;
        if (onSuccess) onSuccess();
        if (flowShown) rootViewController->dismiss(true);
        return;
    }
    const auto info = sdk::AccountManager::shared()->info;
    if (info && info->phoneNumber) {
        sendConsent(*info->phoneNumber, privacyPolicyHash, termsOfServiceHash, std::move(onSuccess),
                    std::move(onCancelled), std::move(onFailure));
        return;
    }
    askForPhoneNumber(privacyPolicyHash, termsOfServiceHash, std::move(onSuccess), std::move(onCancelled),
                      std::move(onFailure));
}

// Tries E.164 first, then the international format, both read against the default region, and
// falls back to the text exactly as typed. Input the formatter rejects is therefore still sent,
// while an empty result is caught by sendConsent.
std::string ConsentManager::normalizedPhoneNumber(const std::string& typed) {
    const auto formatter = managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    if (auto e164 = formatter->format(typed, region, managers::PhoneNumberFormat::e164)) return *e164;
    if (auto international = formatter->format(typed, region, managers::PhoneNumberFormat::international)) {
        return *international;
    }
    return typed;
}

// Asks for the number in an alert on top of the consent screen and continues with sendConsent when
// the user agrees. The hashes are captured by value because the answer comes long after this call
// has returned.
void ConsentManager::askForPhoneNumber(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                                       Success onSuccess, Cancelled onCancelled, Failure onFailure) {
    using namespace platform::ui;
    auto alert = AlertController::make(ui::localized("label.phone_number"), std::nullopt, AlertControllerStyle::alert);
    alert->view()->setAccessibilityIdentifier(std::string(phonePromptIdentifier));
    const auto& palette = ui::PaletteManager::shared().palette;
    alert->addTextField([&palette](TextField& field) {
        field.setAccessibilityIdentifier(std::string(phoneFieldIdentifier));
        field.traits.keyboardType = KeyboardType::phonePad;
        if (palette) field.traits.keyboardAppearance = palette->keyboardAppearance;
    });
    std::weak_ptr<ConsentManager> weak = weak_from_this();
    // The alert holds the action and the action holds its handler, so a strong capture here would
    // form a cycle that keeps the alert alive.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::make(
        ui::localized("label.i_consent"), AlertActionStyle::defaultStyle,
        [weak, weakAlert, privacyPolicyHash, termsOfServiceHash, onSuccess, onCancelled, onFailure](AlertAction&) {
            auto self = weak.lock();
            auto shown = weakAlert.lock();
            if (!self) return;
            // Without the field there is no number to read, so this counts as a cancellation and
            // the screen can enable its button again.
            if (!shown || shown->textFields().empty()) {
                if (onCancelled) onCancelled();
                return;
            }
            const auto typed = shown->textFields().front()->text();
            self->sendConsent(normalizedPhoneNumber(typed), privacyPolicyHash, termsOfServiceHash, onSuccess,
                              onCancelled, onFailure);
        }));
    if (rootViewController) rootViewController->present(alert, true);
}

// Sends the consent and ends the flow on success. An empty number is reported as cancelled without
// a request. After a cancellation or failure the flag stays set and the screen stays up, so the
// user can try again there.
void ConsentManager::sendConsent(const std::string& phoneNumber, const std::string& privacyPolicyHash,
                                 const std::string& termsOfServiceHash, Success onSuccess, Cancelled onCancelled,
                                 Failure onFailure) {
    if (phoneNumber.empty()) {
        if (onCancelled) onCancelled();
        return;
    }
    std::weak_ptr<ConsentManager> weak = weak_from_this();
    sdk::QuorvoSDK::shared()->account->updateConsent(
        privacyPolicyHash, termsOfServiceHash, phoneNumber,
        [weak, onSuccess] {
            // The flag is cleared before the caller's callback runs, and the dismissal comes last,
            // so the callback still finds the screen in place. The callback runs even if the
            // manager is gone.
            auto self = weak.lock();
            if (self) self->isGettingConsent = false;
            if (onSuccess) onSuccess();
            if (self && self->rootViewController) self->rootViewController->dismiss(true);
        },
        [onCancelled] {
            if (onCancelled) onCancelled();
        },
        [onFailure](const platform::Error& error, bool timedOut) {
            if (onFailure) onFailure(error, timedOut);
        });
}

// Sends consent for a number the caller already has, without a prompt and without touching the
// flow's flag or screen. No session counts as success and an empty number as cancelled, the same
// answers submitConsent and sendConsent give.
void ConsentManager::updateConsent(const std::string& phoneNumber, const std::string& privacyPolicyHash,
                                   const std::string& termsOfServiceHash, Success onSuccess, Cancelled onCancelled,
                                   Failure onFailure) {
    if (!sdk::QuorvoSDK::shared()->currentSession()) {
        if (onSuccess) onSuccess();
        return;
    }
    if (phoneNumber.empty()) {
        if (onCancelled) onCancelled();
        return;
    }
    sdk::QuorvoSDK::shared()->account->updateConsent(privacyPolicyHash, termsOfServiceHash, phoneNumber,
                                                     std::move(onSuccess), std::move(onCancelled),
                                                     std::move(onFailure));
}

}  // namespace quorvo::onboarding
