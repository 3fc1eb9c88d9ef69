/*
 * Runs the consent step: a press on the button collects hashes of the privacy policy and the terms
 * of service, waits for the initial data signal, and then lets onboarding go on. The model joins
 * the three in loadConsent and reports the outcome through its onContinue stream; the screen turns
 * that into its own onContinue callback or an error banner. loadConsent makes new streams for each
 * press, so the screen has to subscribe after calling it. The hashes are left in the model's
 * fields.
 */
#include "QuorvoOnboarding/OnboardingConsentViewController.hpp"

#include <algorithm>
#include <tuple>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/rx/CombineLatest.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::onboarding {
namespace {

namespace rx = platform::rx;
using platform::ui::Rect;
using Hash = std::optional<std::string>;

// The signal used when none is installed. It gives no value, so the join in loadConsent can't
// succeed on it; a model needs a real signal for consent to go through.
rx::Observable<bool> neverReady() { return rx::Observable<bool>::never(); }

platform::ResettableSetting<rx::Observable<bool>>& installedSignal() {
    // Built on first use, so it can be set from start-up code without regard to the order in which
    // static objects are made.
    static platform::ResettableSetting<rx::Observable<bool>> setting("quorvo.onboarding.consent.initialData",
                                                                     neverReady);
    return setting;
}

const ui::PaletteManager::Palette& onboardingConsentPalette() { return *ui::PaletteManager::shared().palette; }

void track(managers::AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

// Turns an error into the text for the banner by throwing it again, which is how the type inside
// an exception_ptr is reached. The handlers are tried from top to bottom, so a platform::Error
// gives its localized text before what() is considered. A null pointer or another type falls
// through to rx::errorDescription.
std::string errorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.localizedDescription();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return rx::errorDescription(error);
}

std::exception_ptr downloadError() {
    return std::make_exception_ptr(sdk::ApiError(sdk::ApiError::Kind::downloadError));
}

/// The kept document's hash, else a fetch whose outcome goes to `stream`.
template <class Fetch>
void loadHash(const std::shared_ptr<const sdk::DocumentObject>& kept, rx::PublishSubject<Hash> stream, Fetch fetch) {
    // A document already held saves the fetch. If it has no body or its hash can't be made, the
    // code goes on to fetch instead of failing.
    if (kept && kept->body) {
        if (auto hash = ConsentManager::sha256Hash(*kept->body)) {
            stream.onNext(Hash(*hash));
            return;
        }
    }
    // The fetch has three outcomes. A document that loads but can't be hashed and a cancelled
    // fetch both give the same download error, while a failure passes on its own error. An empty
    // hash is not sent to the stream.
    fetch(
        [stream](std::shared_ptr<const sdk::DocumentObject> loaded) {
            const auto hash = loaded && loaded->body ? ConsentManager::sha256Hash(*loaded->body) : std::nullopt;
            if (hash) {
                stream.onNext(hash);
            } else {
                stream.onError(downloadError());
            }
        },
        [stream] { stream.onError(downloadError()); },
        [stream](const platform::Error& error, bool) { stream.onError(std::make_exception_ptr(error)); });
}

}  // namespace

// View model

void OnboardingConsentViewModel::setInitialDataSignal(rx::Observable<bool> signal) {
    // A model keeps the signal it was constructed with, so setting another one later doesn't
    // change a model that already exists.
    installedSignal().set(std::move(signal));
}

rx::Observable<bool> OnboardingConsentViewModel::initialDataSignal() { return installedSignal().current(); }

OnboardingConsentViewModel::OnboardingConsentViewModel(rx::Observable<bool> initialData)
    : hasInitialData(std::move(initialData)) {}

// Starts one attempt and reports it through onContinue. The steps run in a fixed order: new
// streams, then the subscription, then the two loads. A PublishSubject doesn't repeat past values
// to late subscribers, and a kept document sends its hash before loadHash returns, so loading
// first would lose it.
void OnboardingConsentViewModel::loadConsent() {
    // An Rx stream that has ended with an error gives no more values, so a retry after a failed
    // download needs fresh ones.
    privacyPolicy = rx::PublishSubject<Hash>();
    termsOfService = rx::PublishSubject<Hash>();
    // Replays its last value: with both documents kept and the signal already there, the outcome
    // can arrive before the screen has subscribed.
    onContinue = rx::ReplaySubject<bool>(1);
    std::weak_ptr<OnboardingConsentViewModel> weak = weak_from_this();
    // The handlers use this local rather than the member, so a later attempt that replaces
    // onContinue doesn't receive the outcome of this one.
    auto outcome = onContinue;
    // combineLatest gives nothing until all three sources have a value, so the slowest one sets
    // the time. An error from one of them ends the wait at once.
    rx::combineLatest(rx::Observable<Hash>(privacyPolicy), rx::Observable<Hash>(termsOfService), hasInitialData)
        .subscribe(
            [weak, outcome](const std::tuple<Hash, Hash, bool>& combined) {
                auto self = weak.lock();
                if (!self) return;
                self->sha256PrivacyPolicy = std::get<0>(combined);
                self->sha256TermsOfService = std::get<1>(combined);
                // The value of the signal itself isn't looked at; its arrival is what counts.
                if (self->sha256PrivacyPolicy && self->sha256TermsOfService) {
                    outcome.onNext(true);
                } else {
                    outcome.onError(downloadError());
                }
            },
            [outcome](std::exception_ptr error) { outcome.onError(std::move(error)); })
        .disposed(disposeBag);
    loadPrivacyPolicyHash();
    loadTermsOfServiceHash();
}

void OnboardingConsentViewModel::loadPrivacyPolicyHash() {
    auto documents = sdk::QuorvoSDK::shared()->documents;
    // The lambda holds the service, so the fetch runs on the same one whose kept document was
    // checked.
    loadHash(documents->ppDocument, privacyPolicy, [documents](auto success, auto cancelled, auto failure) {
        documents->fetchPrivacyPolicy(std::move(success), std::move(cancelled), std::move(failure));
    });
}

void OnboardingConsentViewModel::loadTermsOfServiceHash() {
    auto documents = sdk::QuorvoSDK::shared()->documents;
    loadHash(documents->tosDocument, termsOfService, [documents](auto success, auto cancelled, auto failure) {
        documents->fetchTermsOfService(std::move(success), std::move(cancelled), std::move(failure));
    });
}

// Screen

OnboardingConsentViewController::OnboardingConsentViewController()
    : viewModel(std::make_shared<OnboardingConsentViewModel>()) {}

ui::AnalyticsScreen OnboardingConsentViewController::analyticsScreen() const {
    return ui::AnalyticsScreen("consent_screen");
}

platform::ui::StatusBarStyle OnboardingConsentViewController::preferredStatusBarStyle() const {
    return onboardingConsentPalette().statusBarStyle;
}

// Creates the views. viewDidLoad calls it before it touches any of them.
void OnboardingConsentViewController::layOut() {
    auto& root = *view();
    animatedLogo = std::make_shared<ui::AnimatedLogo>(Rect{0, 0, 120, 120});
    animatedLogo->setAccessibilityIdentifier(std::string(logoIdentifier));
    root.addSubview(animatedLogo);
    appNameLabel = std::make_shared<platform::ui::Label>();
    appNameLabel->textAlignment = platform::ui::TextAlignment::center;
    appNameLabel->setAccessibilityIdentifier(std::string(appNameIdentifier));
    root.addSubview(appNameLabel);
    consentButton = std::make_shared<ui::ActionButton>();
    root.addSubview(consentButton);
    linkLabel = std::make_shared<platform::ui::Label>();
    linkLabel->setNumberOfLines(0);
    linkLabel->textAlignment = platform::ui::TextAlignment::center;
    root.addSubview(linkLabel);
    // Run by hand to give the new views frames at once; viewDidLoad asks for another pass when the
    // texts are in.
    viewDidLayoutSubviews();
}

void OnboardingConsentViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    // A layout pass may come before layOut has made the views.
    if (!consentButton) return;
    const auto size = view()->bounds().size;
    const double width = size.width > 0 ? size.width : 375;
    const double height = size.height > 0 ? size.height : 667;
    animatedLogo->setFrame({(width - 120) / 2, 140, 120, 120});
    appNameLabel->setFrame({24, 280, width - 48, 64});
    // From the bottom up: the link text (13 points, two lines on most
    // screens, three on a narrow one), 42 points above the bottom; the
    // button 4 points above it, taller when its title grows with the text
    // size.
    const double linkHeight = std::max(48.0, linkLabel->sizeThatFits({width - 48, 0}).height);
    // A height of 667 with a 48 point link text puts its top at 667 - 42 - 48 = 577, and a 56
    // point button then starts at 577 - 4 - 56 = 517.
    const double linkTop = height - 42 - linkHeight;
    linkLabel->setFrame({24, linkTop, width - 48, linkHeight});
    const double buttonHeight = consentButton->heightFitting(width - 48, 56);
    consentButton->setFrame({24, linkTop - 4 - buttonHeight, width - 48, buttonHeight});
}

void OnboardingConsentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    layOut();
    consentButton->setAccessibilityIdentifier(std::string(buttonIdentifier));
    linkLabel->setAccessibilityIdentifier(std::string(linkLabelIdentifier));

    const auto& colors = onboardingConsentPalette();
    applyLegalScreenColors(*this);
    setTitle("");

    // A text key, not a finished text: the config entry may put another key in its place, and
    // localized looks up whichever is left. An entry that is missing or isn't a string keeps the
    // default.
    std::string cta = "label.continue";
    const auto& configs = managers::CorvaneManager::shared()->configs;
    if (auto found = configs.find(std::string(ctaTextKey)); found != configs.end()) {
        if (const auto* text = found->second.stringValue()) cta = *text;
    }
    consentButton->label->setText(ui::localized(cta));
    std::weak_ptr<OnboardingConsentViewController> weak = weakAs<OnboardingConsentViewController>();
    consentButton->onPressed = [weak] {
        if (auto self = weak.lock()) self->consent();
    };

    appNameLabel->setText(ui::appShortName());
    appNameLabel->setTextColor(colors.textColor);
    appNameLabel->setFont(platform::ui::Font::systemFont(52, platform::ui::FontWeight::light));

    // Labels ignore touches by default, so without this the tap would not arrive.
    linkLabel->setUserInteractionEnabled(true);
    // A tap anywhere on the text opens the sheet, where the document is chosen; the underlined
    // words are not separate targets.
    linkLabel->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak](auto&) {
        if (auto self = weak.lock()) self->tappedDisclaimer();
    }));
    // The label's own font is its text's, so that it measures as it draws.
    linkLabel->setFont(platform::ui::Font::systemFont(13));
    linkLabel->setAttributedText(linkText());
    // The texts decide the heights of the button and the link text.
    view()->setNeedsLayout();
}

platform::ui::AttributedString OnboardingConsentViewController::linkText() {
    const auto terms = ui::localized("label.terms_of_service");
    const auto privacy = ui::localized("label.privacy_policy");
    std::string text = ui::localized("text.agree_terms_privacy", {privacy, terms});
    // Removes the double asterisks before the ranges are taken, since those must fit the final
    // text. The search goes on from the place of the last removal: the word Terms wrapped in two
    // markers loses the first at 0 and the second at 5.
    for (auto at = text.find("**"); at != std::string::npos; at = text.find("**", at)) text.erase(at, 2);
    platform::ui::TextAttributes base;
    base.font = platform::ui::Font::systemFont(13);
    base.foregroundColor = platform::ui::Color::white();
    platform::ui::AttributedString out(text, base);
    platform::ui::TextAttributes link = base;
    link.font = platform::ui::Font::systemFont(13, platform::ui::FontWeight::medium);
    link.underlineStyle = platform::ui::UnderlineStyle::single;
    for (const auto& word : {terms, privacy}) {
        const auto range = out.range(word);
        // A translated sentence may not contain the word in this exact form. The word then goes
        // without its underline, and the sentence is still shown.
        if (range.found() && range.length > 0) out.addAttributes(link, range);
    }
    return out;
}

void OnboardingConsentViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // The delayed start captures the logo weakly, so the wait keeps neither the logo nor the
    // screen alive.
    std::weak_ptr<ui::AnimatedLogo> logo = animatedLogo;
    ui::delay(1.0, [logo] {
        if (auto l = logo.lock()) l->startAnimating();
    });
    addNavigationBarDivider(*this, onboardingConsentPalette().navigationBarColor);
}

void OnboardingConsentViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    addNavigationBarDivider(*this, onboardingConsentPalette().navigationBarColor);
}

void OnboardingConsentViewController::tappedDisclaimer() {
    using namespace platform::ui;
    auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::actionSheet);
    sheet->view()->setAccessibilityIdentifier(std::string(actionSheetIdentifier));
    std::weak_ptr<OnboardingConsentViewController> weak = weakAs<OnboardingConsentViewController>();
    sheet->addAction(AlertAction::make(ui::localized("label.terms_of_service"), AlertActionStyle::defaultStyle,
                                       [weak](AlertAction&) {
                                           // Tracked before the screen is looked up, so the choice
                                           // is counted even if the screen is gone.
                                           track(managers::AnalyticsEvent::consentTerms);
                                           if (auto self = weak.lock()) self->pushDocument(true);
                                       }));
    sheet->addAction(AlertAction::make(ui::localized("label.privacy_policy"), AlertActionStyle::defaultStyle,
                                       [weak](AlertAction&) {
                                           track(managers::AnalyticsEvent::consentPrivacy);
                                           if (auto self = weak.lock()) self->pushDocument(false);
                                       }));
    sheet->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel));
    present(sheet, true);
}

void OnboardingConsentViewController::pushDocument(bool terms) {
    auto viewer = std::make_shared<DocumentViewController>();
    // The local pointer keeps the viewer alive through setDocument even if there is no navigation
    // controller to take it.
    if (auto* navigation = navigationController()) navigation->pushViewController(viewer, true);
    viewer->setDocument(terms ? DocumentViewController::DocumentType::termsOfService
                              : DocumentViewController::DocumentType::privacyPolicy);
}

// Undoes the three changes consent makes to the button, after a success as well as after a
// failure.
void OnboardingConsentViewController::restoreButton() {
    consentButton->isEnabled = true;
    consentButton->setAlpha(1);
    consentButton->setLoading(false);
}

void OnboardingConsentViewController::consent() {
    consentButton->isEnabled = false;
    consentButton->setAlpha(0.5);
    std::weak_ptr<OnboardingConsentViewController> weak = weakAs<OnboardingConsentViewController>();
    // The spinner comes on 0.1 seconds after the press, unless it is already running.
    ui::delay(0.1, [weak] {
        auto self = weak.lock();
        if (self && !self->consentButton->isLoading) self->consentButton->setLoading(true);
    });
    track(managers::AnalyticsEvent::consentAccepted);
    // Has to come before the subscription, as it replaces the model's onContinue; a subscription
    // made earlier would listen to the stream of the last attempt.
    viewModel->loadConsent();
    viewModel->onContinue
        .subscribe(
            [weak](bool value) {
                if (!value) return;
                ui::delay(0.1, [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (self->onContinue) self->onContinue();
                    // The button stays blocked for another second after the callback, then works
                    // again for a user who comes back to this screen.
                    ui::delay(1.0, [weak] {
                        if (auto screen = weak.lock()) screen->restoreButton();
                    });
                });
            },
            [weak](std::exception_ptr error) {
                const auto text = errorText(error);
                // The wait of 0.3 seconds is longer than the 0.1 before the spinner. After an
                // immediate failure the spinner comes on at 0.1 and is cleared at 0.3; restoring
                // at once would let it start afterwards and stay.
                ui::delay(0.3, [weak, text] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->restoreButton();
                    ui::AlertManager::shared().showBanner(text);
                });
            })
        .disposed(disposeBag);
}

std::shared_ptr<OnboardingConsentViewController> makeOnboardingConsentViewController() {
    return std::make_shared<OnboardingConsentViewController>();
}

void registerOnboardingConsentScreen() {
    // Lets a storyboard lookup by this name and identifier build the screen, so it has to run
    // before the first such lookup.
    platform::ui::Storyboard::registerController(std::string(OnboardingConsentViewController::storyboardName),
                                                 std::string(OnboardingConsentViewController::storyboardIdentifier),
                                                 [] { return makeOnboardingConsentViewController(); });
}

}  // namespace quorvo::onboarding
