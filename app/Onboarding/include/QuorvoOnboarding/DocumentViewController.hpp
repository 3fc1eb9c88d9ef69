#pragma once
// The one screen that shows the privacy policy or the terms of service. It
// asks the app API for the document and, once delivered, shows the matching
// page of the makers' support site in a web view and hands the app API's
// document to its owner (`onLoaded`, after the page load has started). The
// app API's text is not displayed: it gates the page and is what consent
// screens hash. Errors show in the app's banner; a cancelled request shows
// nothing; the page scrolls vertically only.
//
//   auto viewer = std::make_shared<DocumentViewController>();
//   navigation->pushViewController(viewer, true);
//   viewer->onLoaded = [](auto document) { ... };        // optional
//   viewer->setDocument(DocumentViewController::DocumentType::termsOfService);
//
// One request per setting of the document (at once with the view loaded,
// else when it loads). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/DocumentObject.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/WebView.hpp"

namespace quorvo::onboarding {

class DocumentViewController : public platform::ui::ViewController, public platform::ui::ScrollViewDelegate {
public:
    enum class DocumentType { privacyPolicy, termsOfService };

    static constexpr std::string_view privacyPolicyIdentifier = "PrivacyPolicy";
    static constexpr std::string_view termsOfServiceIdentifier = "TermsOfService";
    static constexpr std::string_view webViewIdentifier = "DocumentWebView";
    static constexpr std::string_view syncIndicatorIdentifier = "DocumentSyncIndicator";
    /// The support site's pages: the main bundle's "Privacy Page URL" and
    /// "Terms Page URL" when they are texts, else these.
    static constexpr std::string_view defaultPrivacyPageURL = "https://quorvo.app/privacy?app=app.quorvo.ios";
    static constexpr std::string_view defaultTermsPageURL = "https://quorvo.app/terms?app=app.quorvo.ios";
    static constexpr double pageTimeout = 60;

    DocumentViewController();

    const std::shared_ptr<ui::SyncIndicatorView> syncIndicator;
    const std::shared_ptr<platform::ui::WebView> webView;
    std::function<void(std::shared_ptr<const sdk::DocumentObject>)> onLoaded;
    std::optional<DocumentType> document;

    /// Stores the type; with the view loaded, loads it and names the view
    /// "PrivacyPolicy" or "TermsOfService".
    virtual void setDocument(DocumentType type);
    /// Loads the type's support page into the web view, then `onLoaded`.
    virtual void showPage(std::shared_ptr<const sdk::DocumentObject> loaded, DocumentType type);
    virtual void loadPrivacyPolicy();
    virtual void loadTermsOfService();

    static std::optional<platform::URL> pageURL(DocumentType type);

    void viewDidLoad() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

private:
    void load(DocumentType type);
};

/// A 0.5-point line across the bottom edge of the controller's navigation
/// bar (none outside a navigation controller).
void addNavigationBarDivider(platform::ui::ViewController& controller, const platform::ui::Color& color);
/// The legal screens' look: the view in the palette's background colour; the
/// navigation bar (when there is one) tinted `navigationBarColor`, its items
/// and title in `navigationBarTextColor`.
void applyLegalScreenColors(platform::ui::ViewController& controller);

}  // namespace quorvo::onboarding
