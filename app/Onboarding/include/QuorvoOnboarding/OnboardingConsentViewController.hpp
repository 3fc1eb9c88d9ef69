#pragma once
// The first onboarding step of a user without a session: the product's
// short name over an animated logo, a call-to-action button and a line that
// offers the terms of service and the privacy policy (an action sheet; each
// opens in the document viewer). A tap on the button accepts both: the view
// model obtains the SHA-256 hashes of the current documents (from what the
// documents service holds, else by fetching), waits for the launch-time
// readiness signal, and the screen then calls `onContinue`; the step
// machine reads the two hashes from `viewModel` and keeps them for the
// login. The screen sends nothing to the app API itself and stores nothing.
//
// Entry point of the step presentation:
//   auto screen = makeOnboardingConsentViewController();   // the "Onboarding"
//   screen->onContinue = [...] { ... screen->viewModel->sha256PrivacyPolicy ... };
//   container->pushViewController(screen, animated);  // storyboard's "consent"
//
// Identifiers: "consentButton", "consentPrivacyLinkLabel", the action sheet
// "consentPrivacyAlert", "consentAppName", "consentAnimatedLogo".
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/AnimatedLogo.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/Observable.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::onboarding {

class OnboardingConsentViewModel : public std::enable_shared_from_this<OnboardingConsentViewModel> {
public:
    /// The launch-time readiness signal the attempts wait for; the
    /// application shell installs it at launch. Until then (and after a
    /// world reset) it never emits.
    static void setInitialDataSignal(platform::rx::Observable<bool> signal);
    static platform::rx::Observable<bool> initialDataSignal();

    explicit OnboardingConsentViewModel(platform::rx::Observable<bool> initialData = initialDataSignal());

    std::optional<std::string> sha256PrivacyPolicy;
    std::optional<std::string> sha256TermsOfService;
    /// One attempt's outcome: true, or an error.
    platform::rx::ReplaySubject<bool> onContinue{1};
    platform::rx::PublishSubject<std::optional<std::string>> privacyPolicy;
    platform::rx::PublishSubject<std::optional<std::string>> termsOfService;
    platform::rx::Observable<bool> hasInitialData;
    platform::rx::DisposeBag disposeBag;

    /// Starts one attempt with new streams.
    virtual void loadConsent();
    virtual void loadPrivacyPolicyHash();
    virtual void loadTermsOfServiceHash();
    virtual ~OnboardingConsentViewModel() = default;
};

class OnboardingConsentViewController : public ui::BaseViewController {
public:
    static constexpr std::string_view storyboardName = "Onboarding";
    static constexpr std::string_view storyboardIdentifier = "consent";
    static constexpr std::string_view buttonIdentifier = "consentButton";
    static constexpr std::string_view linkLabelIdentifier = "consentPrivacyLinkLabel";
    static constexpr std::string_view actionSheetIdentifier = "consentPrivacyAlert";
    static constexpr std::string_view appNameIdentifier = "consentAppName";
    static constexpr std::string_view logoIdentifier = "consentAnimatedLogo";
    static constexpr std::string_view ctaTextKey = "consent_cta_text";

    OnboardingConsentViewController();

    std::shared_ptr<platform::ui::Label> appNameLabel;
    std::shared_ptr<ui::ActionButton> consentButton;
    std::shared_ptr<platform::ui::Label> linkLabel;
    std::shared_ptr<ui::AnimatedLogo> animatedLogo;
    /// Set by the step machine; called once both hashes are known.
    std::function<void()> onContinue;
    std::shared_ptr<OnboardingConsentViewModel> viewModel;

    ui::AnalyticsScreen analyticsScreen() const override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    /// The action sheet with the two documents and "Cancel".
    void tappedDisclaimer();
    /// The button's action: one consent attempt.
    void consent();

    /// The link line: "text.agree_terms_privacy" (privacy name, terms name)
    /// without "**", 13-point white, each name's first occurrence medium
    /// weight and underlined.
    static platform::ui::AttributedString linkText();

private:
    void layOut();
    void pushDocument(bool terms);
    void restoreButton();
};

/// A new screen (what the "Onboarding" storyboard's "consent" gives).
std::shared_ptr<OnboardingConsentViewController> makeOnboardingConsentViewController();
/// Adds "consent" to the "Onboarding" storyboard (registering an empty one
/// when none exists yet; a later registration of that storyboard by its
/// owner must keep the identifier, or call this again).
void registerOnboardingConsentScreen();

}  // namespace quorvo::onboarding
