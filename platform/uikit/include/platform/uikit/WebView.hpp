#pragma once
// A web view (WKWebView) that loads nothing: a load asks the navigation
// delegate, and an allowed request becomes the page the view shows (its URL
// is the view's text in dumps, and each allowed load is recorded as
// "webView.load" with its "url" and "timeout" in the effect log). The
// content is a scroll view filling the web view, whose delegate the owner
// may set, as on the platform.
//
//   auto web = std::make_shared<WebView>();
//   web->scrollView()->scrollDelegate = self;
//   web->load(URLRequest(URL::make("https://example.com/privacy")));
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URLRequest.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class WebView;

enum class NavigationActionPolicy { cancel, allow };

class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    /// `decidePolicyFor navigationAction`: allowed unless answered otherwise.
    virtual NavigationActionPolicy decidePolicyFor(WebView&, const URLRequest&) {
        return NavigationActionPolicy::allow;
    }
};

class WebView : public View {
public:
    WebView();
    explicit WebView(Rect frame);

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate;

    /// Asks the delegate; an allowed request becomes the current one and is
    /// recorded. Answers whether it was allowed.
    bool load(const URLRequest& request);
    /// The request of the page shown, if any.
    const std::optional<URLRequest>& currentRequest() const { return current_; }
    std::optional<URL> url() const;
    /// How many loads were allowed since the view was made.
    int loadCount() const { return loads_; }

    void layoutSubviews() override;
    std::string displayText() const override;

private:
    void setup();
    std::shared_ptr<ScrollView> scrollView_;
    std::optional<URLRequest> current_;
    int loads_ = 0;
};

}  // namespace platform::ui
