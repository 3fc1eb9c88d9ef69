/*
 * Shows a support chat page in a web view that fills the screen. The page address and its domain
 * come from the app's info values, and the phone carrier's name is added to the address when it is
 * known. Navigation to addresses containing that domain goes on in the web view; other links are
 * cancelled there and opened through the application.
 */
#include "QuorvoSettings/SettingsAdaBotViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "SettingsStyle.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::settings {

using namespace platform::web;

std::string SettingsAdaBotViewController::helpBotDomain() {
    // A missing and an empty entry both fall back to defaultDomain. The result is lowercase
    // because it is compared with a lowercased address.
    auto domain = detail::infoText("AdaBotDomain");
    return platform::lowercased(domain && !domain->empty() ? *domain : std::string(defaultDomain));
}

void SettingsAdaBotViewController::loadView() {
    webView = std::make_shared<WebView>(platform::ui::Rect{}, WebViewConfiguration{});
    webView->setAccessibilityIdentifier("SettingsAdaBotWebView");
    // The screen owns the web view, so the web view gets weak references back and no cycle forms.
    webView->uiDelegate = weakAs<SettingsAdaBotViewController>();
    webView->navigationDelegate = weakAs<SettingsAdaBotViewController>();
    setView(webView);
}

void SettingsAdaBotViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(ui::localized("label.chat"));
    auto address = detail::infoText("AdaBotURL");
    if (!address) return;
    if (auto provider = platform::system::TelephonyNetworkInfo().subscriberCellularProvider()) {
        if (auto carrier = provider->carrierName()) {
            // If the address cannot be extended, it is loaded without the carrier.
            if (auto withCarrier = urlByAddingQueryItems(*address, {{"carrier", *carrier}})) address = withCarrier;
        }
    }
    auto url = platform::URL::make(*address);
    if (!url) return;
    webView->load(platform::URLRequest(*url, platform::URLRequest::CachePolicy::useProtocolCachePolicy, 60));
}

std::optional<std::string> SettingsAdaBotViewController::urlByAddingQueryItems(
    const std::string& address, const std::vector<std::pair<std::string, std::string>>& items) {
    auto components = platform::URLComponents::make(address);
    if (!components) return std::nullopt;
    // Existing query items are kept and the new ones follow: a=1 with carrier X becomes
    // a=1&carrier=X.
    auto query = components->queryItems().value_or(std::vector<platform::URLQueryItem>{});
    for (const auto& [name, value] : items) query.push_back(platform::URLQueryItem{name, value});
    components->setQueryItems(std::move(query));
    auto url = components->url();
    if (!url) return std::nullopt;
    return url->absoluteString();
}

void SettingsAdaBotViewController::decidePolicyForNavigationAction(
    WebView&, const NavigationAction& action, std::function<void(NavigationActionPolicy)> decisionHandler) {
    const auto& url = action.request.url();
    if (!url) return decisionHandler(NavigationActionPolicy::allow);
    if (platform::lowercased(url->absoluteString()).find(helpBotDomain()) != std::string::npos) {
        return decisionHandler(NavigationActionPolicy::allow);
    }
    // The web view waits for one decision per action, so each path calls the handler once.
    decisionHandler(NavigationActionPolicy::cancel);
    platform::app::Application::shared()->open(*url);
}

}  // namespace quorvo::settings
