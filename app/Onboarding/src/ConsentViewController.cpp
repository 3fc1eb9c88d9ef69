/*
 * Builds the consent screen and gathers what the consent request needs. On each appearance it
 * fetches whichever legal documents have no hash yet, and failed fetches are repeated after a
 * delay. Opening a document from its link also supplies a hash, which takes precedence over a
 * fetched one. Pressing the button waits until both hashes exist and then passes them to
 * ConsentManager, which sends them and dismisses the screen.
 */
#include "QuorvoOnboarding/ConsentViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/AttributedTextHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/app/Application.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::onboarding {
namespace {

using platform::ui::Rect;

// Dereferences the shared palette without a check, so a palette must be set before this screen
// loads.
const ui::PaletteManager::Palette& consentPalette() { return *ui::PaletteManager::shared().palette; }

template <class T>
std::shared_ptr<T> place(platform::ui::View& parent, Rect frame, std::string_view identifier) {
    auto view = std::make_shared<T>();
    view->setFrame(frame);
    view->setAccessibilityIdentifier(std::string(identifier));
    parent.addSubview(view);
    return view;
}

}  // namespace

// Must run before a consent notification arrives, as ConsentManager gives up when the storyboard
// is not registered. Calling it again does nothing. The factory makes a new root and consent
// controller each time, so no state carries over between flows.
void registerConsentStoryboard() {
    if (platform::ui::Storyboard::exists(ConsentManager::storyboardName)) return;
    platform::ui::Storyboard::registerStoryboard(std::string(ConsentManager::storyboardName), [] {
        auto root = std::make_shared<ConsentRootViewController>();
        root->setViewControllers({std::make_shared<ConsentViewController>()}, false);
        return root;
    });
}

void ConsentRootViewController::viewDidLoad() {
    NavigationController::viewDidLoad();
    auto& bar = navigationBar();
    // Empty images remove the bar's own background and hairline; viewWillAppear adds a divider in
    // the palette's colour instead.
    bar.shadowImage = platform::ui::Image();
    bar.setBackgroundImage(platform::ui::Image());
    bar.isTranslucent = false;
}

std::string ConsentViewController::appShortName() { return ui::appShortName(); }

// Creates the views with empty frames and lets viewDidLayoutSubviews place them, so the geometry
// is kept in one place. Zero lines means the labels may wrap freely.
void ConsentViewController::layOut() {
    auto& root = *view();
    titleLabel = place<platform::ui::Label>(root, {}, titleIdentifier);
    titleLabel->setNumberOfLines(0);
    disclaimerLabel = place<LinkLabel>(root, {}, disclaimerIdentifier);
    disclaimerLabel->setNumberOfLines(0);
    instructionsLabel = place<platform::ui::Label>(root, {}, instructionsIdentifier);
    instructionsLabel->setNumberOfLines(0);
    consentButton = place<ui::ActionButton>(root, {}, buttonIdentifier);
    viewDidLayoutSubviews();
}

void ConsentViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // A layout pass can come before layOut has run. The button is created last, so once it exists
    // the labels do too.
    if (!consentButton) return;
    const auto size = view()->bounds().size;
    // Falls back to 375 by 667 while the view has no size. With those values the labels are 327
    // wide and the button starts at 547, leaving 64 points beneath it.
    const double width = size.width > 0 ? size.width : 375;
    const double height = size.height > 0 ? size.height : 667;
    titleLabel->setFrame({24, 32, width - 48, 60});
    disclaimerLabel->setFrame({24, 108, width - 48, 96});
    instructionsLabel->setFrame({24, 216, width - 48, 60});
    consentButton->setFrame({24, height - 120, width - 48, 56});
}

void ConsentViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Has to come first, because the rest of this method fills in the views it creates.
    layOut();
    const auto& colors = consentPalette();
    auto application = platform::app::Application::shared();
    // Read before the style is overridden, so that a successful consent can put the old one back.
    previousStatusBarStyle = application->statusBarStyle();
    application->setStatusBarStyle(static_cast<int>(colors.altStatusBarStyle));

    applyLegalScreenColors(*this);
    setTitle("");

    consentButton->label->setText(ui::localized("label.i_consent"));
    std::weak_ptr<ConsentViewController> weak = weakAs<ConsentViewController>();
    consentButton->onPressed = [weak] {
        if (auto self = weak.lock()) self->consent();
    };

    platform::ui::TextAttributes headline;
    headline.font = platform::ui::Font::boldSystemFont(
        platform::ui::Font::preferredFont(platform::ui::TextStyle::headline).pointSize());
    headline.foregroundColor = colors.textColor;
    titleLabel->setAttributedText(
        platform::ui::AttributedString(ui::localize("text.new_privacy_terms", appShortName()), headline));

    const auto privacyName = ui::localized("label.privacy_policy");
    const auto termsName = ui::localized("label.terms_of_service");
    ui::MarkdownStyle body;
    body.pointSize = 15;
    body.textColor = colors.textColor;
    // The two names are inserted into the text here and searched for again below to find the link
    // ranges, so both steps must use the same localized strings.
    const auto disclaimer = ui::localizedMarkdown("text.consent_required", {privacyName, termsName}, body);
    disclaimerLabel->linkAttributes.foregroundColor = colors.textColor;
    disclaimerLabel->linkAttributes.underlineStyle = platform::ui::UnderlineStyle::single;
    // Starting from empty attributes leaves the underline unset, so a pressed link loses its
    // underline and is drawn at half opacity.
    disclaimerLabel->activeLinkAttributes = {};
    disclaimerLabel->activeLinkAttributes.foregroundColor = colors.textColor.withAlphaComponent(0.5);
    disclaimerLabel->setAttributedText(disclaimer);
    disclaimerLabel->delegate = weakAs<ConsentViewController>();
    // addLink checks the range against the current text and applies linkAttributes at once, so
    // both the text and those attributes must be set before this call.
    disclaimerLabel->addLink(std::string(privacyPolicyLink), disclaimer.range(privacyName));
    disclaimerLabel->addLink(std::string(termsOfServiceLink), disclaimer.range(termsName));

    instructionsLabel->setAttributedText(
        ui::localizedMarkdown("text.consent_instructions", {ui::localized("label.i_consent")}, body));
}

// Brings the button back to its idle state. Enabling it also disarms a spinner timer still pending
// from consent, since setLoading shows the spinner only on a disabled button.
void ConsentViewController::resetButton() {
    consentButton->isEnabled = true;
    consentButton->setAlpha(1);
    consentButton->setLoading(false);
}

// Also runs on return from a document viewer; hashes already known are not fetched again.
void ConsentViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    addNavigationBarDivider(*this, consentPalette().navigationBarColor);
    resetButton();
    fetchDocumentHashes();
}

void ConsentViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    resetButton();
}

void ConsentViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    resetButton();
}

// The spinner needs both a request to load and a disabled button. If the timer fires after
// resetButton, loading is true but the button is enabled, so nothing spins.
void ConsentViewController::setLoading(bool loading) {
    consentButton->setLoading(loading && !consentButton->isEnabled);
}

void ConsentViewController::linkLabelDidSelectLink(LinkLabel&, const std::string& url) {
    if (url == privacyPolicyLink) {
        showPrivacyPolicy();
    } else if (url == termsOfServiceLink) {
        showTermsOfService();
    }
}

void ConsentViewController::showPrivacyPolicy() { showDocument(Document::privacyPolicy); }

void ConsentViewController::showTermsOfService() { showDocument(Document::termsOfService); }

// Pushes a viewer and takes over the hash of the text it receives. The callback is set before
// setDocument, because that call may start loading straight away. A missing body or a failed hash
// leaves the earlier value as it was.
void ConsentViewController::showDocument(Document document) {
    auto viewer = std::make_shared<DocumentViewController>();
    if (auto* navigation = navigationController()) navigation->pushViewController(viewer, true);
    std::weak_ptr<ConsentViewController> weak = weakAs<ConsentViewController>();
    // The text the viewer received replaces the hash fetched before.
    viewer->onLoaded = [weak, document](std::shared_ptr<const sdk::DocumentObject> loaded) {
        auto self = weak.lock();
        if (!self || !loaded || !loaded->body) return;
        if (auto hash = ConsentManager::sha256Hash(*loaded->body)) self->hashField(document) = *hash;
    };
    viewer->setDocument(document == Document::privacyPolicy ? DocumentViewController::DocumentType::privacyPolicy
                                                            : DocumentViewController::DocumentType::termsOfService);
}

// Returns a reference, so callers can both test the hash and store a new one through it.
std::optional<std::string>& ConsentViewController::hashField(Document document) {
    return document == Document::privacyPolicy ? sha256PrivacyPolicy : sha256TermsOfService;
}

void ConsentViewController::fetchDocumentHashes() {
    for (auto document : {Document::privacyPolicy, Document::termsOfService}) {
        if (!hashField(document)) fetch(document);
    }
}

void ConsentViewController::fetch(Document document) {
    // A pending retry keeps the screen alive, as the fetch's handlers do.
    auto self = std::static_pointer_cast<ConsentViewController>(shared_from_this());
    auto onSuccess = [self, document](std::shared_ptr<const sdk::DocumentObject> loaded) {
        self->received(document, loaded ? loaded->body : std::nullopt);
    };
    // Cancellation and failure are passed on as a missing body, so received alone decides about
    // retrying.
    auto onCancelled = [self, document] { self->received(document, std::nullopt); };
    auto onFailure = [self, document](const platform::Error&, bool) { self->received(document, std::nullopt); };
    auto documents = sdk::QuorvoSDK::shared()->documents;
    if (document == Document::privacyPolicy) {
        documents->fetchPrivacyPolicy(onSuccess, onCancelled, onFailure);
    } else {
        documents->fetchTermsOfService(onSuccess, onCancelled, onFailure);
    }
}

// Stores the hash of a fetched document, or schedules another attempt if there was no body or it
// could not be hashed. Attempts go on until a hash exists.
void ConsentViewController::received(Document document, const std::optional<std::string>& body) {
    if (body) {
        if (auto hash = ConsentManager::sha256Hash(*body)) {
            auto& field = hashField(document);
            // The viewer may have stored a hash while this fetch was running, and that one must
            // not be overwritten.
            if (!field) field = *hash;
            return;
        }
    }
    auto self = std::static_pointer_cast<ConsentViewController>(shared_from_this());
    ui::delay(fetchRetryDelay, [self, document] {
        // Checked again after the wait, since the viewer may have filled the field in the
        // meantime.
        if (!self->hashField(document)) self->fetch(document);
    });
}

// Handles the button press. If a hash is still missing, the method calls itself again after a
// delay, so the press is not lost and the user need not repeat it.
void ConsentViewController::consent() {
    consentButton->isEnabled = false;
    consentButton->setAlpha(0.5);
    std::weak_ptr<ConsentViewController> weak = weakAs<ConsentViewController>();
    // Delayed so that a quick answer never flashes a spinner.
    ui::delay(spinnerDelay, [weak] {
        if (auto self = weak.lock()) self->setLoading(true);
    });
    if (!sha256PrivacyPolicy || !sha256TermsOfService) {
        ui::delay(consentRetryDelay, [weak] {
            if (auto self = weak.lock()) self->consent();
        });
        return;
    }
    // On success only the status bar is restored here; ConsentManager dismisses the screen after
    // this callback. Cancellation and failure enable the button again for another try.
    ConsentManager::shared()->submitConsent(
        *sha256PrivacyPolicy, *sha256TermsOfService,
        [weak] {
            auto self = weak.lock();
            if (self && self->previousStatusBarStyle) {
                platform::app::Application::shared()->setStatusBarStyle(*self->previousStatusBarStyle);
            }
        },
        [weak] {
            if (auto self = weak.lock()) self->resetButton();
        },
        [weak](const platform::Error& error, bool timedOut) {
            if (auto self = weak.lock()) self->resetButton();
            if (timedOut) {
                ui::AlertManager::shared().showTimeoutBanner();
            } else {
                ui::AlertManager::shared().showBanner(error.localizedDescription());
            }
        });
}

}  // namespace quorvo::onboarding
