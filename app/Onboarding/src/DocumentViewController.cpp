/*
 * Shows the privacy policy or the terms in a web view and reports the matching document object to
 * its owner. setDocument picks the document, before or after the view has loaded, and starts a
 * fetch from the documents service. When that succeeds, the web view loads the page's URL and the
 * fetched object goes to onLoaded. The helpers for the bar divider and the legal colours also
 * serve the consent screen.
 */
#include "QuorvoOnboarding/DocumentViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::onboarding {
namespace {

using platform::ui::Rect;

const ui::PaletteManager::Palette& palette() { return *ui::PaletteManager::shared().palette; }

}  // namespace

// Adds a half-point line directly under the navigation bar: with a bar 44 high it covers 44 to
// 44.5. The flexible width makes it follow the bar when that is resized. Without a navigation
// controller nothing is added.
void addNavigationBarDivider(platform::ui::ViewController& controller, const platform::ui::Color& color) {
    auto* navigation = controller.navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    auto divider = std::make_shared<platform::ui::View>(Rect{0, bar.frame().size.height, bar.frame().size.width, 0.5});
    divider->setBackgroundColor(color);
    divider->autoresizingMask = platform::ui::AutoresizingMask::flexibleWidth;
    bar.addSubview(divider);
}

// Colours the view in any case, and the bar only when the controller sits in a navigation
// controller. It reads controller.view(), so call it once the view can be loaded.
void applyLegalScreenColors(platform::ui::ViewController& controller) {
    const auto& colors = palette();
    controller.view()->setBackgroundColor(colors.backgroundColor);
    auto* navigation = controller.navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    bar.barTintColor = colors.navigationBarColor;
    bar.setTintColor(colors.navigationBarTextColor);
    platform::ui::TextAttributes title;
    title.foregroundColor = colors.navigationBarTextColor;
    bar.titleTextAttributes = title;
}

DocumentViewController::DocumentViewController()
    : syncIndicator(std::make_shared<ui::SyncIndicatorView>()), webView(std::make_shared<platform::ui::WebView>()) {}

// A string in the main bundle takes precedence over the built-in default. The default applies only
// if the entry is absent or not a string; a configured string that gives no URL yields an empty
// result, which showPage checks for.
std::optional<platform::URL> DocumentViewController::pageURL(DocumentType type) {
    const bool privacy = type == DocumentType::privacyPolicy;
    const auto* configured = platform::Bundle::main()->object(privacy ? "Privacy Page URL" : "Terms Page URL");
    if (const auto* text = configured ? configured->stringValue() : nullptr) return platform::URL::make(*text);
    return platform::URL::make(privacy ? defaultPrivacyPageURL : defaultTermsPageURL);
}

void DocumentViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& colors = palette();
    applyLegalScreenColors(*this);
    addNavigationBarDivider(*this, colors.navigationBarDividerColor);

    syncIndicator->setFrame({0, 0, 26, 26});
    syncIndicator->setTintColor(colors.navigationBarTintColor);
    syncIndicator->setAccessibilityIdentifier(std::string(syncIndicatorIdentifier));
    auto item = std::make_shared<platform::ui::BarButtonItem>();
    item->setCustomView(syncIndicator);
    navigationItem().setRightBarButtonItem(item);

    // Catches up on a setDocument call made before the view was loaded, which had only stored the
    // type.
    if (document) setDocument(*document);

    webView->setAccessibilityIdentifier(std::string(webViewIdentifier));
    // Turned off so that constraints derived from the frame do not conflict with the ones
    // activated below.
    webView->setTranslatesAutoresizingMaskIntoConstraints(false);
    webView->scrollView()->scrollDelegate = weakAs<DocumentViewController>();
    auto root = view();
    root->addSubview(webView);
    auto& safe = root->safeAreaLayoutGuide();
    // The sides keep 5 points from the safe area, the right one negative because it is measured
    // inwards. The bottom is tied to the view itself, so the page runs on to the lower screen
    // edge.
    platform::ui::LayoutConstraint::activate({
        webView->leftAnchor().constraint(safe.leftAnchor(), 5),
        webView->rightAnchor().constraint(safe.rightAnchor(), -5),
        webView->topAnchor().constraint(safe.topAnchor()),
        webView->bottomAnchor().constraint(root->bottomAnchor()),
    });
    root->setNeedsLayout();
}

platform::ui::StatusBarStyle DocumentViewController::preferredStatusBarStyle() const {
    return palette().altStatusBarStyle;
}

// Remembers the type first and loads only if the view exists; otherwise viewDidLoad calls this
// again with the stored value. Callers may therefore use it before or after pushing the
// controller.
void DocumentViewController::setDocument(DocumentType type) {
    document = type;
    if (!isViewLoaded()) return;
    if (type == DocumentType::privacyPolicy) {
        loadPrivacyPolicy();
    } else {
        loadTermsOfService();
    }
    view()->setAccessibilityIdentifier(
        std::string(type == DocumentType::privacyPolicy ? privacyPolicyIdentifier : termsOfServiceIdentifier));
}

void DocumentViewController::loadPrivacyPolicy() { load(DocumentType::privacyPolicy); }

void DocumentViewController::loadTermsOfService() { load(DocumentType::termsOfService); }

// Fetches the document and stops the indicator on success, cancellation and failure alike. The
// handlers hold the controller weakly, so closing the viewer does not keep it alive, and a late
// success is then dropped without calling onLoaded.
void DocumentViewController::load(DocumentType type) {
    const bool privacy = type == DocumentType::privacyPolicy;
    setTitle(ui::localized(privacy ? "label.privacy_policy" : "label.terms_of_service"));
    syncIndicator->startAnimating();
    std::weak_ptr<DocumentViewController> weak = weakAs<DocumentViewController>();
    auto onSuccess = [weak, type](std::shared_ptr<const sdk::DocumentObject> loaded) {
        auto self = weak.lock();
        if (!self) return;
        self->syncIndicator->stopAnimating();
        self->showPage(std::move(loaded), type);
    };
    auto onCancelled = [weak] {
        if (auto self = weak.lock()) self->syncIndicator->stopAnimating();
    };
    auto onFailure = [weak](const platform::Error& error, bool timedOut) {
        if (auto self = weak.lock()) self->syncIndicator->stopAnimating();
        // Shown even if the viewer has been closed, as the banner belongs to the shared alert
        // manager. Timeouts have a banner of their own instead of the error's text.
        if (timedOut) {
            ui::AlertManager::shared().showTimeoutBanner();
        } else {
            ui::AlertManager::shared().showBanner(error.localizedDescription());
        }
    };
    auto documents = sdk::QuorvoSDK::shared()->documents;
    if (privacy) {
        documents->fetchPrivacyPolicy(std::move(onSuccess), std::move(onCancelled), std::move(onFailure));
    } else {
        documents->fetchTermsOfService(std::move(onSuccess), std::move(onCancelled), std::move(onFailure));
    }
}

// Loads the page if there is a URL and passes the object on either way, so the owner gets its
// document even when no page can be shown. The object may be null, which the handler must check.
void DocumentViewController::showPage(std::shared_ptr<const sdk::DocumentObject> loaded, DocumentType type) {
    if (auto url = pageURL(type)) {
        webView->load(platform::URLRequest(std::move(url), platform::URLRequest::CachePolicy::useProtocolCachePolicy,
                                           pageTimeout));
    }
    if (onLoaded) onLoaded(std::move(loaded));
}

// Locks the page to vertical scrolling by resetting any sideways offset. The test for zero also
// ends the matter if setting the offset triggers this callback again, as x is 0 by then.
void DocumentViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    const auto offset = scrollView.contentOffset();
    if (offset.x != 0) scrollView.setContentOffset({0, offset.y});
}

}  // namespace quorvo::onboarding
