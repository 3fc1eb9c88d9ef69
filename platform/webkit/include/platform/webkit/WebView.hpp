#pragma once
// WKWebView, headless. Every navigation (a `load` and every link the page's
// reader follows) is first put to the navigation delegate as a navigation
// action; only an allowed one is fetched, over the shared URL session, and
// the page's text (HTML read as UIKit reads it) becomes what the view shows.
// Navigations are kept in order with their decisions, so tests and the host
// can read what the page tried to open.
//
//   auto web = std::make_shared<WebView>(Rect{}, WebViewConfiguration{});
//   web->navigationDelegate = screen;           // weak
//   web->load(URLRequest(URL::make("https://127.0.0.1:8443/helpbot/")));
//   ... web->pageText(), web->links(), web->followLink(web->links()[0]);
//
// Without a navigation delegate every action is allowed. The delegate's
// decision handler must be called exactly once; a second call goes to the
// fatal hook with the platform's message. Pages arrive on the main queue.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/uikit/View.hpp"

namespace platform::web {

/// WKWebViewConfiguration: nothing the app sets.
struct WebViewConfiguration {};

enum class NavigationType { linkActivated = 0, formSubmitted = 1, backForward = 2, reload = 3, formResubmitted = 4, other = -1 };
enum class NavigationActionPolicy { cancel = 0, allow = 1 };

/// WKNavigationAction: the request that would be loaded and how it came.
struct NavigationAction {
    URLRequest request;
    NavigationType navigationType = NavigationType::other;
};

class WebView;

class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WebView& webView, const NavigationAction& action,
                                                 std::function<void(NavigationActionPolicy)> decisionHandler) {
        decisionHandler(NavigationActionPolicy::allow);
    }
    virtual void didFinishNavigation(WebView&) {}
    virtual void didFailNavigation(WebView&, const Error&) {}
};

/// WKUIDelegate: the app answers none of its requests.
class WebViewUIDelegate {
public:
    virtual ~WebViewUIDelegate() = default;
};

class WebView : public ui::View {
public:
    /// One navigation action as the view saw it.
    struct Navigation {
        std::optional<URL> url;
        NavigationType type = NavigationType::other;
        NavigationActionPolicy decision = NavigationActionPolicy::allow;
    };
    /// A link of the current page: its target (resolved against the page)
    /// and its text.
    struct Link {
        std::string href;
        std::string text;
    };

    WebView(ui::Rect frame, WebViewConfiguration configuration);

    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate;
    std::weak_ptr<WebViewUIDelegate> uiDelegate;

    /// Asks the delegate, then fetches the request when allowed.
    void load(URLRequest request);
    /// The reader taps a link of the page (`linkActivated`).
    void followLink(const Link& link);

    /// The address of the page shown (after a finished load), if any.
    const std::optional<URL>& url() const { return url_; }
    const std::string& pageTitle() const { return title_; }
    const std::string& pageText() const { return text_; }
    const std::vector<Link>& links() const { return links_; }
    bool isLoading() const { return loading_; }
    const std::vector<Navigation>& navigations() const { return navigations_; }
    /// The requests actually sent, in order.
    const std::vector<URLRequest>& loadedRequests() const { return requests_; }

    std::string dumpClassName() const override { return "WKWebView"; }
    std::string displayText() const override { return text_; }

    /// Largest page the view reads; a longer body fails the navigation.
    static constexpr std::size_t maximumPageBytes = 8 * 1024 * 1024;

private:
    void navigate(URLRequest request, NavigationType type);
    void fetch(URLRequest request);
    void show(const URL& url, const std::string& html);
    void fail(const Error& error);

    std::optional<URL> url_;
    std::string title_;
    std::string text_;
    std::vector<Link> links_;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::vector<Navigation> navigations_;
    std::vector<URLRequest> requests_;
};

}  // namespace platform::web
