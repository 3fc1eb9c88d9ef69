#pragma once
// The help-bot page, in builds that use it in place of the support chat: a
// full-screen web view ("SettingsAdaBotWebView") titled "Chat" that loads
// the address of "AdaBotURL" with the carrier's name added as the query
// item "carrier" (after the address's own items). Pages of the help-bot
// service (their address contains its domain, letter case aside) stay in
// the view; any other link is cancelled and handed to the system. A missing
// or unusable address leaves the view empty, without a message.
//
// The service's domain is the information-dictionary text "AdaBotDomain",
// "ada.support" by default. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/ViewController.hpp"
#include "platform/webkit/WebView.hpp"

namespace quorvo::settings {

class SettingsAdaBotViewController : public platform::ui::ViewController,
                                     public platform::web::WebViewNavigationDelegate,
                                     public platform::web::WebViewUIDelegate {
public:
    static constexpr const char* defaultDomain = "ada.support";

    std::shared_ptr<platform::web::WebView> webView;

    void loadView() override;
    void viewDidLoad() override;
    void decidePolicyForNavigationAction(platform::web::WebView& webView, const platform::web::NavigationAction& action,
                                         std::function<void(platform::web::NavigationActionPolicy)> decisionHandler) override;

    /// The address with the pairs appended as query items (percent-encoded),
    /// after the items it has; none when it cannot be parsed.
    static std::optional<std::string> urlByAddingQueryItems(const std::string& address,
                                                            const std::vector<std::pair<std::string, std::string>>& items);
    /// The help-bot service's domain, lower case.
    static std::string helpBotDomain();
};

}  // namespace quorvo::settings
